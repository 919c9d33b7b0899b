// Bit peeks of the macroblock layer that still see the last bits of the data.
//
// The reader peeks a whole group of two or four bytes and reports the end of the data when the group
// runs past it, even when every bit asked for is there. The last macroblock of a stream that ends
// without a start code lies in those final bytes, so the macroblock layer falls back to reading the
// remaining bytes one by one, with zeros past the end of the data.
#pragma once
#include <cstdint>

#include "bitstream/bit_buf.h"
#include "status.h"

namespace framelift {

// The next n (1..24) bits when fewer than four bytes are left; the position is unchanged.
inline uint32_t PeekTailBits(COBitBuf& in, uint8_t n) {
  const uint8_t offset = in.BitPosition();
  uint32_t bits = 0;
  int32_t count = 0;
  for (; count < 3; ++count) {
    int32_t report = 0;
    const uint8_t byte = in.GetByte(report);
    if (report != kOk) break;
    bits = (bits << 8) | byte;
  }
  if (count > 0) {
    in.UnreadBytes(count);  // just read, so still held
    in.FlushBits(offset);
  }
  bits <<= 8 * (4 - count);  // four bytes as PeekDword would give them, zeros past the end
  return (bits << offset) >> (32 - n);
}

// The next n (1..24) bits, zero-padded past the end of the data.
inline uint32_t PeekBits(COBitBuf& in, uint8_t n) {
  int32_t report = 0;
  const uint32_t value = in.ShowBits(n, report);
  if (report == kOk) return value;
  return report == kEnd ? PeekTailBits(in, n) : 0;
}

// Reads n (1..24) bits, zero-padded past the end of the data.
inline uint32_t ReadBits(COBitBuf& in, uint8_t n) {
  const uint32_t value = PeekBits(in, n);
  in.FlushBits(n);
  return value;
}

}  // namespace framelift
