/*
 * Packs bits into a growing byte vector, with bitCount_ tracking how much of the last byte is
 * used; start codes and raw bytes reset that count first, so they begin on a fresh byte.
 */
#include "support/bit_writer.h"

namespace framelift_test {

BitWriter& BitWriter::Bits(uint32_t value, int count) {
  for (int i = count - 1; i >= 0; --i) {
    if (bitCount_ == 0) bytes_.push_back(0);
    if ((value >> i) & 1u) bytes_.back() |= static_cast<uint8_t>(0x80u >> bitCount_);
    bitCount_ = (bitCount_ + 1) & 7;
  }
  return *this;
}

BitWriter& BitWriter::Code(const std::string& bits) {
  for (char c : bits) {
    if (c == '0' || c == '1') Bits(c == '1' ? 1u : 0u, 1);
  }
  return *this;
}

BitWriter& BitWriter::Align() {
  // Bytes are pushed as zero, so dropping the count leaves the unused low bits as padding.
  bitCount_ = 0;
  return *this;
}

BitWriter& BitWriter::StartCode(uint32_t code) {
  Align();
  bytes_.insert(bytes_.end(), {0x00, 0x00, 0x01, static_cast<uint8_t>(code & 0xFF)});
  return *this;
}

BitWriter& BitWriter::Bytes(const std::vector<uint8_t>& bytes) {
  Align();
  bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
  return *this;
}

}  // namespace framelift_test
