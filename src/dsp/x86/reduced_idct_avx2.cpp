// The reduced inverse DCT's 4x4 kernel on AVX2, bit for bit dsp/reduced_idct_c.cpp (the 2x2 and
// 1x1 kernels stay SSE2's). Compiled with -mavx2 and called only on CPUs that run AVX2: it includes
// nothing but the intrinsics and constant headers, so that no inline function built for AVX2 is shared.
#include <cstring>

#include "dsp/reduced_idct_dsp.h"

#include <immintrin.h>

namespace framelift {

namespace {

// 16-bit pairs (weights[a][k], weights[b][k]) for k = 0..3, in both lanes.
inline __m256i RowWeights(int a, int b) {
  const auto& w = kReducedWeights4;
  return _mm256_setr_epi16(w[a][0], w[b][0], w[a][1], w[b][1], w[a][2], w[b][2], w[a][3], w[b][3],
                           w[a][0], w[b][0], w[a][1], w[b][1], w[a][2], w[b][2], w[a][3], w[b][3]);
}

// (weights[a][m], weights[b][m]) in every pair of the low lane, (weights[a][m + 1],
// weights[b][m + 1]) in the high one: output rows m and m + 1.
inline __m256i ColumnWeights(int a, int b, int m) {
  const auto& w = kReducedWeights4;
  const int32_t low = static_cast<int32_t>(static_cast<uint16_t>(w[a][m]) | static_cast<uint32_t>(static_cast<uint16_t>(w[b][m])) << 16);
  const int32_t high =
      static_cast<int32_t>(static_cast<uint16_t>(w[a][m + 1]) | static_cast<uint32_t>(static_cast<uint16_t>(w[b][m + 1])) << 16);
  return _mm256_setr_epi32(low, low, low, low, high, high, high, high);
}

inline __m256i RoundShift(__m256i sum, int bias, int shift) {
  return _mm256_srai_epi32(_mm256_add_epi32(sum, _mm256_set1_epi32(bias)), shift);
}

void ClearBlock(int16_t* block) {
  const __m256i zero = _mm256_setzero_si256();
  for (int r = 0; r < 4; ++r) _mm256_storeu_si256(reinterpret_cast<__m256i*>(block + 16 * r), zero);
}

inline void Store4(uint8_t* d, __m128i v) {
  const int32_t word = _mm_cvtsi128_si32(v);
  std::memcpy(d, &word, 4);
}

// Row pass of rows r (low lane) and r + 1 (high lane): four 32-bit results each.
inline __m256i RowPass(const int16_t* rows, __m256i w01, __m256i w23) {
  const __m256i f = _mm256_inserti128_si256(
      _mm256_castsi128_si256(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(rows))),
      _mm_loadl_epi64(reinterpret_cast<const __m128i*>(rows + 8)), 1);
  const __m256i sum = _mm256_add_epi32(_mm256_madd_epi16(_mm256_shuffle_epi32(f, 0x00), w01),
                                       _mm256_madd_epi16(_mm256_shuffle_epi32(f, 0x55), w23));
  return RoundShift(sum, 1 << (kReducedRowShift - 1), kReducedRowShift);
}

// The SSE2 kernel's pmaddwd passes (reduced_idct_sse2.cpp) on two rows, then two output rows, per
// 256-bit vector; the 16-bit pack of the row pass leaves rows (0, 2 | 1, 3) in the lanes, whose
// unpack gives the column pass's pairs without a shuffle. The block is cleared by four 32-byte stores.
void ReducedPut4x4Avx2(uint8_t* d, ptrdiff_t stride, int16_t* block) {
  const __m256i w01 = RowWeights(0, 1), w23 = RowWeights(2, 3);
  // Lanes: rows (0, 2) and (1, 3) as 16-bit values.
  const __m256i t = _mm256_packs_epi32(RowPass(block, w01, w23), RowPass(block + 16, w01, w23));
  const __m128i t02 = _mm256_castsi256_si128(t), t13 = _mm256_extracti128_si256(t, 1);
  // (t0[k], t1[k]) and (t2[k], t3[k]) pairs for k = 0..3, in both lanes.
  const __m128i i01 = _mm_unpacklo_epi16(t02, t13), i23 = _mm_unpackhi_epi16(t02, t13);
  const __m256i p01 = _mm256_broadcastsi128_si256(i01), p23 = _mm256_broadcastsi128_si256(i23);
  const int bias = 1 << (kReducedColumnShift - 1);
  // Output rows (0 | 1) and (2 | 3).
  const __m256i o01 = RoundShift(_mm256_add_epi32(_mm256_madd_epi16(p01, ColumnWeights(0, 1, 0)),
                                                  _mm256_madd_epi16(p23, ColumnWeights(2, 3, 0))),
                                 bias, kReducedColumnShift);
  const __m256i o23 = RoundShift(_mm256_add_epi32(_mm256_madd_epi16(p01, ColumnWeights(0, 1, 2)),
                                                  _mm256_madd_epi16(p23, ColumnWeights(2, 3, 2))),
                                 bias, kReducedColumnShift);
  // Lanes: output rows (0, 2) and (1, 3).
  const __m256i words = _mm256_adds_epi16(_mm256_packs_epi32(o01, o23), _mm256_set1_epi16(128));
  const __m128i bytes = _mm_packus_epi16(_mm256_castsi256_si128(words), _mm256_extracti128_si256(words, 1));
  Store4(d, bytes);
  Store4(d + 2 * stride, _mm_srli_si128(bytes, 4));
  Store4(d + stride, _mm_srli_si128(bytes, 8));
  Store4(d + 3 * stride, _mm_srli_si128(bytes, 12));
  ClearBlock(block);
}

}  // namespace

void InitReducedIdctDspAvx2(ReducedIdctDsp& dsp) { dsp.put[0] = ReducedPut4x4Avx2; }

}  // namespace framelift
