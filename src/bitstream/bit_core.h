// The core the bit readers share: the end-of-data rule, and the register copy of the slice reader.
//
// Every reader applies the same rule when a read reaches past the end of the data: a good status
// (1) becomes end of data (0), any other status stays. BitRegister is the slice reader's state that
// a decoder keeps in registers while it reads: the next bits in a 64-bit word, their count and the
// next byte to load. A view loads it from the slice reader and stores it back (slice_reader.h).
#pragma once
#include <cstdint>
#include <cstring>

#include "status.h"

namespace framelift {

// The end-of-data rule of every bit reader.
inline void MarkEndOfData(StatusCode& status) {
  if (status == kOk) status = kEnd;
}

struct BitRegister {
  uint64_t cache;       // the next bits, most significant first
  int32_t count;        // bits of cache that are loaded and unconsumed (negative past the end)
  const uint8_t* next;  // next byte to load

  // The next n (1..32) bits, zero past the end of the data; nothing checked.
  uint32_t Peek(uint32_t n) const { return static_cast<uint32_t>(cache >> (64 - n)); }
  // Peek for n 0..32, 0 for n = 0, so that a field of no bits needs no test.
  uint32_t PeekUpTo(uint32_t n) const { return static_cast<uint32_t>((cache >> (63 - n)) >> 1); }
  // Moves n (0..32) bits on; the caller has made sure that n <= count + 7.
  void Consume(uint32_t n) {
    cache <<= n;
    count -= static_cast<int32_t>(n);
  }
  // count is 0..63 here; afterwards 56..63. Needs 8 bytes at next. The bytes at next continue the
  // loaded bits, and the cache bits below them are zero or the same stream bits, so OR-ing them in
  // is exact.
  void LoadEight() {
    cache |= LoadBigEndian(next) >> count;
    next += (63 - count) >> 3;
    count |= 56;
  }
  // Makes at least n (<= 56) bits available when 8 bytes follow next.
  void FillFast(uint32_t n) {
    if (count < static_cast<int32_t>(n)) LoadEight();
  }

  static uint64_t LoadBigEndian(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
#if defined(__GNUC__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    return __builtin_bswap64(v);
#elif defined(__GNUC__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    return v;
#else
    uint64_t r = 0;
    for (int i = 0; i < 8; ++i) r = (r << 8) | p[i];
    return r;
#endif
  }
};

}  // namespace framelift
