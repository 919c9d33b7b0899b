// The pieces every deflate block writer of the tool shares (RFC 1951): eight-byte loads of the
// input, the bit writer, Huffman code lengths limited to a depth, canonical codes, the length codes,
// and a dynamic block's header (the code length code and the two code length lists, 3.2.7).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace framelift_cli::deflate {

constexpr int kMaxCodeBits = 15;  // RFC 1951 3.2.7
constexpr int kMaxCodeLengthBits = 7;
constexpr int kLiteralSymbols = 286;  // literals, end of block, 29 length codes
constexpr int kDistanceSymbols = 30;
constexpr int kEndOfBlock = 256;
constexpr int kCodeLengthSymbols = 19;
constexpr int kMinMatch = 3;
constexpr int kMaxMatch = 258;
constexpr size_t kMaxStoredBytes = 65535;  // LEN of a stored block (3.2.4)

// RFC 1951 3.2.5: the base length and extra bits of length codes 257..285.
inline constexpr uint16_t kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                             31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
inline constexpr uint8_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                             2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};

// Eight bytes, the first in the lowest.
inline uint64_t Load64(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, sizeof v);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  v = __builtin_bswap64(v);
#endif
  return v;
}

class BitWriter {
 public:
  explicit BitWriter(uint8_t* out) : out_(out), start_(out) {}
  // Up to 32 bits, the first in the lowest bit (RFC 1951 3.1.1).
  void Put(uint32_t value, int bits) {
    buffer_ |= uint64_t{value} << count_;
    count_ += bits;
    if (count_ >= 32) {
      for (int i = 0; i < 4; ++i) *out_++ = static_cast<uint8_t>(buffer_ >> (8 * i));
      buffer_ >>= 32;
      count_ -= 32;
    }
  }
  void AlignToByte() {
    while (count_ > 0) {
      *out_++ = static_cast<uint8_t>(buffer_);
      buffer_ >>= 8;
      count_ = count_ > 8 ? count_ - 8 : 0;
    }
    buffer_ = 0;
  }
  void Bytes(const uint8_t* data, size_t length) {  // after AlignToByte
    std::memcpy(out_, data, length);
    out_ += length;
  }
  size_t Written() const { return static_cast<size_t>(out_ - start_); }

  // For a loop that keeps the bits in registers: Take the state, add bits with PutWide and
  // FlushWide, Restore it. Each FlushWide stores eight bytes, so the output needs room for eight
  // bytes past the last whole byte written.
  struct Wide {
    uint64_t buffer;
    int count;
    uint8_t* out;
  };
  Wide Take() {
    Wide wide{buffer_, count_, out_};
    FlushWide(wide);
    return wide;
  }
  void Restore(const Wide& wide) { buffer_ = wide.buffer, count_ = wide.count, out_ = wide.out; }
  // count + bits stays below 64; after a FlushWide count is at most 7.
  static void PutWide(Wide& wide, uint64_t value, int bits) {
    wide.buffer |= value << wide.count;
    wide.count += bits;
  }
  static void FlushWide(Wide& wide) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    const uint64_t little = __builtin_bswap64(wide.buffer);
#else
    const uint64_t little = wide.buffer;
#endif
    std::memcpy(wide.out, &little, sizeof little);
    const int whole = wide.count & ~7;
    wide.out += whole / 8;
    wide.buffer >>= whole;
    wide.count -= whole;
  }
  // Each token's bits, kept in registers meanwhile.
  void PutTokens(const uint16_t* tokens, size_t count, const uint32_t* tokenBits, const uint8_t* tokenLength) {
    uint64_t buffer = buffer_;
    int bits = count_;
    uint8_t* out = out_;
    for (size_t i = 0; i < count; ++i) {
      buffer |= uint64_t{tokenBits[tokens[i]]} << bits;
      bits += tokenLength[tokens[i]];
      if (bits >= 32) {
        for (int k = 0; k < 4; ++k) out[k] = static_cast<uint8_t>(buffer >> (8 * k));
        out += 4;
        buffer >>= 32;
        bits -= 32;
      }
    }
    buffer_ = buffer, count_ = bits, out_ = out;
  }

 private:
  uint8_t* out_;
  uint8_t* start_;
  uint64_t buffer_ = 0;
  int count_ = 0;
};

// Code lengths of at most maxBits for the counts of `symbols` symbols (at most kLiteralSymbols);
// at least two symbols get a code, so the code is complete.
void BuildLengths(const uint32_t* counts, int symbols, int maxBits, uint8_t* lengths);

// Canonical codes (RFC 1951 3.2.2), bit-reversed to be written lowest bit first.
void BuildCodes(const uint8_t* lengths, int symbols, uint16_t* codes);

struct LengthCode {
  uint16_t symbol;  // 257..285
  uint8_t extraBits;
  uint8_t extra;
};

// The length code of a match of kMinMatch..kMaxMatch bytes.
LengthCode CodeOfLength(int length);

// A dynamic block's header for the given code lengths: measured first (Bits), then written.
class DynamicHeader {
 public:
  // literalCodes of 257..286 literal/length lengths, distanceCodes of 1..30 distance lengths.
  DynamicHeader(const uint8_t* literalLengths, int literalCodes, const uint8_t* distanceLengths, int distanceCodes);
  // The header's bits, the three block-type bits included.
  uint64_t Bits() const { return bits_; }
  void Put(BitWriter& bits, bool final) const;

  struct Item {  // a code length symbol and its extra bits
    uint8_t symbol;
    uint8_t extra;
  };

 private:
  Item items_[kLiteralSymbols + kDistanceSymbols];
  size_t itemCount_ = 0;
  uint8_t clLengths_[kCodeLengthSymbols];
  int clCodes_ = 0;
  int literalCodes_;
  int distanceCodes_;
  uint64_t bits_ = 0;
};

// A stored block (RFC 1951 3.2.4) of at most kMaxStoredBytes.
void PutStored(BitWriter& bits, const uint8_t* data, size_t length, bool final);

}  // namespace framelift_cli::deflate
