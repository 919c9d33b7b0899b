// A bit writer for building test streams: bits most significant first, start codes, raw bytes.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace framelift_test {

class BitWriter {
 public:
  // Appends the low `count` bits of `value`, most significant first (count 0..32).
  BitWriter& Bits(uint32_t value, int count);
  // Appends a code written as a string of '0' and '1' (spaces ignored), e.g. "0000 0101 11".
  BitWriter& Code(const std::string& bits);
  // Appends zero bits up to the next byte boundary.
  BitWriter& Align();
  // Byte-aligns, then appends 00 00 01 and the low byte of `code` (0x1B3 -> 00 00 01 B3).
  BitWriter& StartCode(uint32_t code);
  // Byte-aligns, then appends raw bytes.
  BitWriter& Bytes(const std::vector<uint8_t>& bytes);
  BitWriter& Byte(uint8_t byte) { return Bytes({byte}); }

  bool aligned() const { return bitCount_ == 0; }
  size_t bitLength() const { return bytes_.size() * 8 - (bitCount_ ? 8 - bitCount_ : 0); }
  // The bytes written so far, the last one padded with zero bits.
  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
  int bitCount_ = 0;  // bits used in the last byte, 0 when aligned
};

}  // namespace framelift_test
