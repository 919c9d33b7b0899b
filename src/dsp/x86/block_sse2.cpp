// Block addition on SSE2, bit for bit dsp/block_c.cpp: the sums are formed in 16-bit lanes with
// saturation and packed to bytes with unsigned saturation, which clips to 0..255 as pixelClip does.
// The block clear is eight vector stores.
#include "dsp/prediction_dsp.h"

#include <emmintrin.h>

namespace framelift {

namespace {

void AddBlockSse2(uint8_t* d, ptrdiff_t stride, const int16_t* v, const uint8_t*) {
  const __m128i zero = _mm_setzero_si128();
  for (int r = 0; r < 8; ++r, d += stride, v += 8) {
    const __m128i p = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(d)), zero);
    const __m128i sum = _mm_adds_epi16(p, _mm_loadu_si128(reinterpret_cast<const __m128i*>(v)));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(d), _mm_packus_epi16(sum, sum));
  }
}

void PutBlockSse2(uint8_t* d, ptrdiff_t stride, const int16_t* v, const uint8_t*) {
  const __m128i grey = _mm_set1_epi16(128);
  for (int r = 0; r < 8; r += 2, d += 2 * stride, v += 16) {
    const __m128i a = _mm_adds_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(v)), grey);
    const __m128i b = _mm_adds_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(v + 8)), grey);
    const __m128i both = _mm_packus_epi16(a, b);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(d), both);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(d + stride), _mm_unpackhi_epi64(both, both));
  }
}

void ClearBlockSse2(int16_t* block) {
  const __m128i zero = _mm_setzero_si128();
#pragma GCC unroll 8
  for (int r = 0; r < 8; ++r) _mm_storeu_si128(reinterpret_cast<__m128i*>(block + 8 * r), zero);
}

}  // namespace

void InitBlockDspSse2(BlockDsp& dsp) {
  dsp.add = AddBlockSse2;
  dsp.put = PutBlockSse2;
  dsp.clear = ClearBlockSse2;
}

}  // namespace framelift
