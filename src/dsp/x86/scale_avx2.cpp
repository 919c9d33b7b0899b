// The resampling kernels on AVX2, bit for bit dsp/scale_c.cpp. Compiled with -mavx2 and called
// only on CPUs that run AVX2: it includes nothing but the intrinsics and the kernels' header.
#include <cstring>

#include "dsp/scale_dsp.h"

#include <immintrin.h>

namespace framelift {

namespace {

constexpr int kRound = 1 << (kScaleWeightBits - 1);

// One pixel by the reference's sums (near the row's end, where a 16-byte load would run past it).
void PixelC(const uint8_t* p, const int16_t* w, uint32_t taps, uint8_t* out) {
  while (taps > 0 && w[taps - 1] == 0) --taps;
  uint32_t sums[3] = {0, 0, 0};
  for (uint32_t k = 0; k < taps; ++k) {
    for (int c = 0; c < 3; ++c) sums[c] += uint32_t{p[3 * k + c]} * static_cast<uint32_t>(w[k]);
  }
  for (int c = 0; c < 3; ++c) out[c] = static_cast<uint8_t>((sums[c] + kRound) >> kScaleWeightBits);
}

// Four pixels (12 bytes) as 16-bit samples: lane 0 the first and second samples of each
// (s0 of pixels 0..3, then s1), lane 1 the third ones, then zeros.
const __m256i kSpread = _mm256_setr_epi8(0, -1, 3, -1, 6, -1, 9, -1, 1, -1, 4, -1, 7, -1, 10, -1,  //
                                         2, -1, 5, -1, 8, -1, 11, -1, -1, -1, -1, -1, -1, -1, -1, -1);

void ScaleAcrossAvx2(const uint8_t* in, size_t inBytes, uint8_t* out, uint32_t count, const ScaleAxis& axis) {
  const uint32_t taps = axis.taps;
  const __m128i round = _mm_set1_epi32(kRound);
  for (uint32_t x = 0; x < count; ++x) {
    const int16_t* w = axis.weights + size_t{x} * taps;
    const size_t at = size_t{axis.first[x]} * 3;
    // The last load reads 16 bytes from 3 * (taps - 4) past `at`.
    if (at + 3 * size_t{taps} + 4 > inBytes) {
      PixelC(in + at, w, taps, out + 3 * x);
      continue;
    }
    __m256i acc = _mm256_setzero_si256();
    for (uint32_t k = 0; k < taps; k += 4) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + at + 3 * k));
      const __m256i samples = _mm256_shuffle_epi8(_mm256_broadcastsi128_si256(bytes), kSpread);
      int64_t four;
      std::memcpy(&four, w + k, sizeof four);
      acc = _mm256_add_epi32(acc, _mm256_madd_epi16(samples, _mm256_set1_epi64x(four)));
    }
    // (s0 pair sums, s1 pair sums | s2 pair sums, 0) to (s0, s1, s2, 0).
    __m128i sums = _mm_hadd_epi32(_mm256_castsi256_si128(acc), _mm256_extracti128_si256(acc, 1));
    sums = _mm_srli_epi32(_mm_add_epi32(sums, round), kScaleWeightBits);
    const __m128i words = _mm_packus_epi32(sums, sums);
    const uint32_t pixel = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(words, words)));
    std::memcpy(out + 3 * x, &pixel, 3);
  }
}

// Sixteen sums of rows[k][i .. i + 16) * weights[k] over every k, in order: lanes hold positions
// (0..3, 8..11) in `lo` and (4..7, 12..15) in `hi`, then packed back to 16 bytes.
__m128i Down16(const uint8_t* const* rows, const int16_t* weights, uint32_t taps, size_t i) {
  __m256i lo = _mm256_set1_epi32(kRound);
  __m256i hi = lo;
  for (uint32_t k = 0; k < taps; k += 2) {
    const uint32_t next = k + 1 < taps ? k + 1 : k;
    const int16_t second = k + 1 < taps ? weights[k + 1] : 0;
    const __m256i a = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[k] + i)));
    const __m256i b = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[next] + i)));
    const __m256i pair = _mm256_set1_epi32(static_cast<int32_t>((uint32_t{static_cast<uint16_t>(second)} << 16) |
                                                                 static_cast<uint16_t>(weights[k])));
    lo = _mm256_add_epi32(lo, _mm256_madd_epi16(_mm256_unpacklo_epi16(a, b), pair));
    hi = _mm256_add_epi32(hi, _mm256_madd_epi16(_mm256_unpackhi_epi16(a, b), pair));
  }
  lo = _mm256_srli_epi32(lo, kScaleWeightBits);
  hi = _mm256_srli_epi32(hi, kScaleWeightBits);
  const __m256i words = _mm256_packs_epi32(lo, hi);  // positions 0..7 | 8..15
  const __m256i bytes = _mm256_packus_epi16(words, words);
  return _mm256_castsi256_si128(_mm256_permute4x64_epi64(bytes, 0x08));
}

void ScaleDownAvx2(const uint8_t* const* rows, const int16_t* weights, uint32_t taps, uint8_t* out, size_t count) {
  size_t i = 0;
  for (; i + 16 <= count; i += 16)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), Down16(rows, weights, taps, i));
  for (; i < count; ++i) {
    uint32_t sum = kRound;
    for (uint32_t k = 0; k < taps; ++k) sum += uint32_t{rows[k][i]} * static_cast<uint32_t>(weights[k]);
    out[i] = static_cast<uint8_t>(sum >> kScaleWeightBits);
  }
}

}  // namespace

void InitScaleDspAvx2(ScaleDsp& dsp) {
  dsp.across = ScaleAcrossAvx2;
  dsp.down = ScaleDownAvx2;
}

}  // namespace framelift
