// The reduced inverse DCT on SSE2, bit for bit dsp/reduced_idct_c.cpp: each pass is pmaddwd of
// coefficient pairs by weight pairs in 32-bit lanes, rounded and shifted as the reference does,
// with the 16-bit saturation of packssdw between the passes and packuswb's clip to 0..255.
#include <cstring>

#include "dsp/reduced_idct_dsp.h"

#include <emmintrin.h>

namespace framelift {

namespace {

inline __m128i Pair(int16_t a, int16_t b) {
  return _mm_set1_epi32(static_cast<int32_t>(static_cast<uint16_t>(a) | static_cast<uint32_t>(static_cast<uint16_t>(b)) << 16));
}

// (weights[a][k], weights[b][k]) for k = 0..3.
inline __m128i WeightPairs(int a, int b) {
  const auto& w = kReducedWeights4;
  return _mm_setr_epi16(w[a][0], w[b][0], w[a][1], w[b][1], w[a][2], w[b][2], w[a][3], w[b][3]);
}

inline __m128i RoundShift(__m128i sum, int bias, int shift) {
  return _mm_srai_epi32(_mm_add_epi32(sum, _mm_set1_epi32(bias)), shift);
}

void ClearBlock(int16_t* block) {
  const __m128i zero = _mm_setzero_si128();
  for (int r = 0; r < 8; ++r) _mm_storeu_si128(reinterpret_cast<__m128i*>(block + 8 * r), zero);
}

inline void Store4(uint8_t* d, __m128i v) {
  const int32_t word = _mm_cvtsi128_si32(v);
  std::memcpy(d, &word, 4);
}

// Row pass of row r: its four results in 32-bit lanes.
inline __m128i RowPass4(const int16_t* row, __m128i w01, __m128i w23) {
  const __m128i f = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row));
  const __m128i sum = _mm_add_epi32(_mm_madd_epi16(_mm_shuffle_epi32(f, 0x00), w01),
                                    _mm_madd_epi16(_mm_shuffle_epi32(f, 0x55), w23));
  return RoundShift(sum, 1 << (kReducedRowShift - 1), kReducedRowShift);
}

void ReducedPut4x4Sse2(uint8_t* d, ptrdiff_t stride, int16_t* block) {
  const __m128i w01 = WeightPairs(0, 1), w23 = WeightPairs(2, 3);
  const __m128i p01 = _mm_packs_epi32(RowPass4(block, w01, w23), RowPass4(block + 8, w01, w23));
  const __m128i p23 = _mm_packs_epi32(RowPass4(block + 16, w01, w23), RowPass4(block + 24, w01, w23));
  // (t0[k], t1[k]) and (t2[k], t3[k]) pairs for k = 0..3.
  const __m128i i01 = _mm_unpacklo_epi16(p01, _mm_srli_si128(p01, 8));
  const __m128i i23 = _mm_unpacklo_epi16(p23, _mm_srli_si128(p23, 8));
  __m128i out[4];
  for (int m = 0; m < 4; ++m) {
    const auto& w = kReducedWeights4;
    const __m128i sum = _mm_add_epi32(_mm_madd_epi16(i01, Pair(w[0][m], w[1][m])),
                                      _mm_madd_epi16(i23, Pair(w[2][m], w[3][m])));
    out[m] = RoundShift(sum, 1 << (kReducedColumnShift - 1), kReducedColumnShift);
  }
  const __m128i grey = _mm_set1_epi16(128);
  const __m128i o01 = _mm_adds_epi16(_mm_packs_epi32(out[0], out[1]), grey);
  const __m128i o23 = _mm_adds_epi16(_mm_packs_epi32(out[2], out[3]), grey);
  const __m128i bytes = _mm_packus_epi16(o01, o23);
  Store4(d, bytes);
  Store4(d + stride, _mm_srli_si128(bytes, 4));
  Store4(d + 2 * stride, _mm_srli_si128(bytes, 8));
  Store4(d + 3 * stride, _mm_srli_si128(bytes, 12));
  ClearBlock(block);
}

void ReducedPut2x2Sse2(uint8_t* d, ptrdiff_t stride, int16_t* block) {
  const auto& w = kReducedWeights2;
  int32_t r0, r1;
  std::memcpy(&r0, block, 4);
  std::memcpy(&r1, block + 8, 4);
  // (f[0][0], f[0][1]) twice, then (f[1][0], f[1][1]) twice.
  const __m128i f = _mm_shuffle_epi32(_mm_unpacklo_epi32(_mm_cvtsi32_si128(r0), _mm_cvtsi32_si128(r1)), 0x50);
  const __m128i rowWeights = _mm_setr_epi16(w[0][0], w[1][0], w[0][1], w[1][1], w[0][0], w[1][0], w[0][1], w[1][1]);
  const __m128i t = RoundShift(_mm_madd_epi16(f, rowWeights), 1 << (kReducedRowShift - 1), kReducedRowShift);
  // 16-bit t00, t01, t10, t11, reordered to the pairs (t00, t10), (t01, t11), twice.
  const __m128i packed = _mm_shufflelo_epi16(_mm_packs_epi32(t, t), 0xD8);
  const __m128i pairs = _mm_shuffle_epi32(packed, 0x44);
  const __m128i columnWeights = _mm_setr_epi16(w[0][0], w[1][0], w[0][0], w[1][0], w[0][1], w[1][1], w[0][1], w[1][1]);
  const __m128i out = RoundShift(_mm_madd_epi16(pairs, columnWeights), 1 << (kReducedColumnShift - 1), kReducedColumnShift);
  const __m128i grey = _mm_set1_epi16(128);
  const __m128i words = _mm_adds_epi16(_mm_packs_epi32(out, out), grey);
  const int32_t bytes = _mm_cvtsi128_si32(_mm_packus_epi16(words, words));
  std::memcpy(d, &bytes, 2);
  std::memcpy(d + stride, reinterpret_cast<const uint8_t*>(&bytes) + 2, 2);
  ClearBlock(block);
}

void ReducedPut1x1Sse2(uint8_t* d, ptrdiff_t, int16_t* block) {
  const int32_t v = ((int32_t{block[0]} + 4) >> 3) + 128;
  d[0] = static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
  ClearBlock(block);
}

}  // namespace

void InitReducedIdctDspSse2(ReducedIdctDsp& dsp) {
  dsp.put[0] = ReducedPut4x4Sse2;
  dsp.put[1] = ReducedPut2x2Sse2;
  dsp.put[2] = ReducedPut1x1Sse2;
}

}  // namespace framelift
