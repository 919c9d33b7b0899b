// AVX2 form of the start-code byte search. Built with -mavx2 for this file alone; chosen only when
// the CPU and the OS support AVX2.
#include "dsp/start_code_scan.h"

#include <immintrin.h>

namespace framelift {

namespace {

inline uint32_t ZeroBytes(const uint8_t* p) {
  const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  return static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, _mm256_setzero_si256())));
}

}  // namespace

int64_t FindStartCodePrefixAvx2(const uint8_t* data, int64_t count) {
  int64_t i = 0;
  // Two zero bytes in a row are rare in coded data (slice data never holds 23 zero bits in a row),
  // so each round looks for them alone, with two compares, and checks the byte after each pair.
  // A round loads data[i, i + 64) and checks starts i..i+62 (their 01 at most data[i + 64]).
  for (; i + 65 <= count; i += 63) {
    const uint64_t zeros = ZeroBytes(data + i) | (static_cast<uint64_t>(ZeroBytes(data + i + 32)) << 32);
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
