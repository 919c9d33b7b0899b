// Looking for a sequence header code (00 00 01 B3, ISO/IEC 13818-2 6.2.2.1) in bytes given in
// pieces. The result equals a byte-by-byte search of all bytes pushed so far, whatever the cuts.
#pragma once
#include <cstddef>
#include <cstdint>

namespace framelift::media {

class SequenceHeaderScan {
 public:
  // Adds the next piece of the stream.
  void Push(const uint8_t* data, size_t size);
  bool Found() const { return found_; }

 private:
  static constexpr size_t kByteWise = 4;  // a code byte at 0 .. 3 may follow an earlier prefix
  bool found_ = false;
  bool afterPrefix_ = false;
  int zeros_ = 0;  // the zero bytes just before, counted up to 2
};

}  // namespace framelift::media
