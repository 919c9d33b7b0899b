// SSE2 form of the start-code byte search, the AVX2 form's rounds (see there) in 16-byte loads.
// Built with -msse2 for this file alone.
#include "dsp/start_code_scan.h"

#include <emmintrin.h>

namespace framelift {

namespace {

inline uint64_t ZeroBytes(const uint8_t* p) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  return static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_setzero_si128())));
}

}  // namespace

int64_t FindStartCodePrefixSse2(const uint8_t* data, int64_t count) {
  int64_t i = 0;
  // A round loads data[i, i + 64) and checks starts i..i+62 (their 01 at most data[i + 64]).
  for (; i + 65 <= count; i += 63) {
    const uint64_t zeros = ZeroBytes(data + i) | (ZeroBytes(data + i + 16) << 16) | (ZeroBytes(data + i + 32) << 32) |
                           (ZeroBytes(data + i + 48) << 48);
    uint64_t pairs = zeros & (zeros >> 1) & ~(uint64_t{1} << 63);
    while (pairs != 0) {
      const int64_t k = i + __builtin_ctzll(pairs);
      if (data[k + 2] == 1) return k;
      pairs &= pairs - 1;
    }
  }
  // The last starts, fewer than 63.
  const int64_t rest = FindStartCodePrefixC(data + i, count - i);
  return rest < 0 ? -1 : i + rest;
}

}  // namespace framelift
