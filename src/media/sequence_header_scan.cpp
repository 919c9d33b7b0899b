// The sequence header scan (sequence_header_scan.h): byte by byte at a piece's start, then from
// start code to start code.
#include "media/sequence_header_scan.h"

#include "media/start_code.h"

namespace framelift::media {

void SequenceHeaderScan::Push(const uint8_t* data, size_t size) {
  // Byte by byte over the first bytes, where a code may follow a prefix begun in earlier pieces.
  const size_t head = size < kByteWise ? size : kByteWise;
  for (size_t i = 0; i < head && !found_; ++i) {
    const uint8_t b = data[i];
    if (afterPrefix_) {
      found_ = b == kSequenceHeaderCode;
      afterPrefix_ = false;
    }
    if (b == 1 && zeros_ >= 2) afterPrefix_ = true;
    zeros_ = b == 0 ? zeros_ + 1 : 0;
    if (zeros_ > 2) zeros_ = 2;
  }
  if (found_ || size == head) return;
  // Every later code's prefix lies inside this piece, from byte 1 on: jump from code to code.
  for (size_t at = FindStartCode(data, size, 1); at < size && !found_; at = FindStartCode(data, size, at + 3))
    found_ = data[at + 3] == kSequenceHeaderCode;
  afterPrefix_ = data[size - 3] == 0 && data[size - 2] == 0 && data[size - 1] == 1;
  zeros_ = data[size - 1] != 0 ? 0 : data[size - 2] != 0 ? 1 : 2;
}

}  // namespace framelift::media
