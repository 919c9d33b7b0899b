// The inverse DCT on AVX2: the SSE2 kernel's arithmetic (idct_sse2.cpp) on eight 32-bit lanes, so
// that each pass runs once over all eight rows or columns, bit for bit the reference's.
//
// This file is compiled with -mavx2 and called only on CPUs that run AVX2; it includes nothing
// but the intrinsics, so that no inline function compiled for AVX2 can be shared with other files.
#include "decode/dsp/idct_dsp.h"

#if defined(__AVX2__)
#include <immintrin.h>

namespace framelift {

namespace {

inline __m256i Pair(int16_t a, int16_t b) {
  return _mm256_set1_epi32(static_cast<int32_t>(static_cast<uint16_t>(a) | static_cast<uint32_t>(static_cast<uint16_t>(b)) << 16));
}

// (181 * s + 128) >> 8 exactly, for any 32-bit s: 181 * (s >> 8) + ((181 * (s & 255) + 128) >> 8).
inline __m256i ScaleBySqrtHalf(__m256i s) {
  const __m256i h181 = _mm256_mullo_epi32(_mm256_srai_epi32(s, 8), _mm256_set1_epi32(181));
  const __m256i l = _mm256_and_si256(s, _mm256_set1_epi32(255));
  const __m256i l181 =
      _mm256_srli_epi32(_mm256_add_epi32(_mm256_madd_epi16(l, _mm256_set1_epi32(181)), _mm256_set1_epi32(128)), 8);
  return _mm256_add_epi32(h181, l181);
}

// v[k] lane j := v[j] lane k (16-bit lanes).
inline void Transpose(__m128i v[8]) {
  const __m128i a0 = _mm_unpacklo_epi16(v[0], v[1]), a1 = _mm_unpackhi_epi16(v[0], v[1]);
  const __m128i a2 = _mm_unpacklo_epi16(v[2], v[3]), a3 = _mm_unpackhi_epi16(v[2], v[3]);
  const __m128i a4 = _mm_unpacklo_epi16(v[4], v[5]), a5 = _mm_unpackhi_epi16(v[4], v[5]);
  const __m128i a6 = _mm_unpacklo_epi16(v[6], v[7]), a7 = _mm_unpackhi_epi16(v[6], v[7]);
  const __m128i b0 = _mm_unpacklo_epi32(a0, a2), b1 = _mm_unpackhi_epi32(a0, a2);
  const __m128i b2 = _mm_unpacklo_epi32(a1, a3), b3 = _mm_unpackhi_epi32(a1, a3);
  const __m128i b4 = _mm_unpacklo_epi32(a4, a6), b5 = _mm_unpackhi_epi32(a4, a6);
  const __m128i b6 = _mm_unpacklo_epi32(a5, a7), b7 = _mm_unpackhi_epi32(a5, a7);
  v[0] = _mm_unpacklo_epi64(b0, b4);
  v[1] = _mm_unpackhi_epi64(b0, b4);
  v[2] = _mm_unpacklo_epi64(b1, b5);
  v[3] = _mm_unpackhi_epi64(b1, b5);
  v[4] = _mm_unpacklo_epi64(b2, b6);
  v[5] = _mm_unpackhi_epi64(b2, b6);
  v[6] = _mm_unpacklo_epi64(b3, b7);
  v[7] = _mm_unpackhi_epi64(b3, b7);
}

// Interleaved 16-bit pairs (a, b) of all eight lanes, lanes 0-3 in the low half.
inline __m256i Interleave(__m128i a, __m128i b) {
  return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_unpacklo_epi16(a, b)), _mm_unpackhi_epi16(a, b), 1);
}

// One pass on eight lanes; kRow selects the row pass's scaling or the column pass's.
template <bool kRow>
inline void Pass(const __m128i v[8], __m256i out[8]) {
  const __m256i p04 = Interleave(v[0], v[4]), p26 = Interleave(v[2], v[6]);
  const __m256i p17 = Interleave(v[1], v[7]), p53 = Interleave(v[5], v[3]);
  const int16_t dcScale = kRow ? 2048 : 256;
  const __m256i bias = _mm256_set1_epi32(kRow ? 128 : 8192);
  __m256i x8 = _mm256_add_epi32(_mm256_madd_epi16(p04, Pair(dcScale, dcScale)), bias);
  __m256i x0 = _mm256_add_epi32(_mm256_madd_epi16(p04, Pair(dcScale, static_cast<int16_t>(-dcScale))), bias);
  __m256i x2 = _mm256_madd_epi16(p26, Pair(1108, -2676));
  __m256i x3 = _mm256_madd_epi16(p26, Pair(2676, 1108));
  __m256i x4 = _mm256_madd_epi16(p17, Pair(2841, 565));
  __m256i x5 = _mm256_madd_epi16(p17, Pair(565, -2841));
  __m256i x6 = _mm256_madd_epi16(p53, Pair(1609, 2408));
  __m256i x7 = _mm256_madd_epi16(p53, Pair(2408, -1609));
  if (!kRow) {
    const __m256i four = _mm256_set1_epi32(4);
    x2 = _mm256_srai_epi32(_mm256_add_epi32(x2, four), 3);
    x3 = _mm256_srai_epi32(_mm256_add_epi32(x3, four), 3);
    x4 = _mm256_srai_epi32(_mm256_add_epi32(x4, four), 3);
    x5 = _mm256_srai_epi32(_mm256_add_epi32(x5, four), 3);
    x6 = _mm256_srai_epi32(_mm256_add_epi32(x6, four), 3);
    x7 = _mm256_srai_epi32(_mm256_add_epi32(x7, four), 3);
  }
  const __m256i x1 = _mm256_add_epi32(x4, x6);
  x4 = _mm256_sub_epi32(x4, x6);
  x6 = _mm256_add_epi32(x5, x7);
  x5 = _mm256_sub_epi32(x5, x7);
  x7 = _mm256_add_epi32(x8, x3);
  x8 = _mm256_sub_epi32(x8, x3);
  x3 = _mm256_add_epi32(x0, x2);
  x0 = _mm256_sub_epi32(x0, x2);
  x2 = ScaleBySqrtHalf(_mm256_add_epi32(x4, x5));
  x4 = ScaleBySqrtHalf(_mm256_sub_epi32(x4, x5));
  constexpr int kShift = kRow ? 8 : 14;
  out[0] = _mm256_srai_epi32(_mm256_add_epi32(x7, x1), kShift);
  out[1] = _mm256_srai_epi32(_mm256_add_epi32(x3, x2), kShift);
  out[2] = _mm256_srai_epi32(_mm256_add_epi32(x0, x4), kShift);
  out[3] = _mm256_srai_epi32(_mm256_add_epi32(x8, x6), kShift);
  out[4] = _mm256_srai_epi32(_mm256_sub_epi32(x8, x6), kShift);
  out[5] = _mm256_srai_epi32(_mm256_sub_epi32(x0, x4), kShift);
  out[6] = _mm256_srai_epi32(_mm256_sub_epi32(x3, x2), kShift);
  out[7] = _mm256_srai_epi32(_mm256_sub_epi32(x7, x1), kShift);
}

// Results k and k + 1 of eight lanes, saturated to 16 bits: [k lanes 0-7 | k + 1 lanes 0-7].
inline __m256i PackTwo(__m256i a, __m256i b) {
  return _mm256_permute4x64_epi64(_mm256_packs_epi32(a, b), _MM_SHUFFLE(3, 1, 2, 0));
}

void InverseDctAvx2(int16_t* block, const int16_t*) {
  __m128i v[8];
#pragma GCC unroll 8
  for (int r = 0; r < 8; ++r) v[r] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 8 * r));
  const __m128i ac = _mm_or_si128(_mm_or_si128(_mm_or_si128(v[1], v[2]), _mm_or_si128(v[3], v[4])),
                                  _mm_or_si128(_mm_or_si128(v[5], v[6]), _mm_or_si128(v[7], _mm_srli_si128(v[0], 2))));
  if (_mm_testz_si128(ac, ac)) {
    // Only the DC coefficient: a flat block of (Store16(8 * DC) + 32) >> 6, clipped.
    int32_t dc = block[0] * 8;
    dc = dc > 32767 ? 32767 : (dc < -32768 ? -32768 : dc);
    dc = (dc + 32) >> 6;
    dc = dc > 255 ? 255 : (dc < -256 ? -256 : dc);
    const __m256i flat = _mm256_set1_epi16(static_cast<int16_t>(dc));
  #pragma GCC unroll 8
    for (int r = 0; r < 8; r += 2) _mm256_storeu_si256(reinterpret_cast<__m256i*>(block + 8 * r), flat);
    return;
  }
  __m256i out[8];
  Transpose(v);
  Pass<true>(v, out);
#pragma GCC unroll 8
  for (int k = 0; k < 8; k += 2) {
    const __m256i two = PackTwo(out[k], out[k + 1]);  // the reference's 16-bit store, saturated
    v[k] = _mm256_castsi256_si128(two);
    v[k + 1] = _mm256_extracti128_si256(two, 1);
  }
  Transpose(v);
  Pass<false>(v, out);
  const __m256i low = _mm256_set1_epi16(-256), high = _mm256_set1_epi16(255);
#pragma GCC unroll 8
  for (int k = 0; k < 8; k += 2) {
    const __m256i rows = _mm256_min_epi16(_mm256_max_epi16(PackTwo(out[k], out[k + 1]), low), high);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(block + 8 * k), rows);
  }
}

}  // namespace

void InitIdctDspAvx2(IdctDsp& dsp) { dsp.inverseDct = InverseDctAvx2; }

}  // namespace framelift

#else

namespace framelift {
void InitIdctDspAvx2(IdctDsp&) {}
}  // namespace framelift

#endif
