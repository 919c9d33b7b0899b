// Prediction kernels on AVX2, bit for bit dsp/prediction_c.cpp: the four-sample average of
// 16-sample rows; every other case keeps its SSE2 kernel. Compiled with -mavx2, it includes only
// the intrinsics, so that no inline function compiled for AVX2 is shared with other files.
#include "dsp/prediction_dsp.h"

#include <immintrin.h>

namespace framelift {

namespace {

inline __m256i Widen(const uint8_t* p) {
  return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}

template <int kAverage>
void PredictRowsBothHalvesAvx2(const uint8_t* s, uint8_t* d, ptrdiff_t linePitch, ptrdiff_t rowPitch, int width,
                               int height, PredictRowsFn narrow) {
  if (width != 16) {
    narrow(s, d, linePitch, rowPitch, width, height);
    return;
  }
  const __m256i two = _mm256_set1_epi16(2);
  for (int row = 0; row < height; ++row, s += rowPitch, d += rowPitch) {
    const __m256i sum = _mm256_add_epi16(_mm256_add_epi16(Widen(s), Widen(s + 1)),
                                         _mm256_add_epi16(Widen(s + linePitch), Widen(s + linePitch + 1)));
    const __m256i p16 = _mm256_srli_epi16(_mm256_add_epi16(sum, two), 2);
    const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi16(p16, p16), _MM_SHUFFLE(3, 1, 2, 0));
    __m128i p = _mm256_castsi256_si128(packed);
    if (kAverage != 0) p = _mm_avg_epu8(p, _mm_loadu_si128(reinterpret_cast<const __m128i*>(d)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d), p);
  }
}

// The SSE2 kernels for the rows of other widths, set by InitPredictionDspAvx2.
PredictRowsFn narrowRows[2];

void PredictRowsBothHalvesPut(const uint8_t* s, uint8_t* d, ptrdiff_t linePitch, ptrdiff_t rowPitch, int width,
                              int height) {
  PredictRowsBothHalvesAvx2<0>(s, d, linePitch, rowPitch, width, height, narrowRows[0]);
}

void PredictRowsBothHalvesAverage(const uint8_t* s, uint8_t* d, ptrdiff_t linePitch, ptrdiff_t rowPitch,
                                  int width, int height) {
  PredictRowsBothHalvesAvx2<1>(s, d, linePitch, rowPitch, width, height, narrowRows[1]);
}

}  // namespace

void InitPredictionDspAvx2(PredictionDsp& dsp) {
  narrowRows[0] = dsp.rows[3];
  narrowRows[1] = dsp.rows[7];
  dsp.rows[3] = PredictRowsBothHalvesPut;
  dsp.rows[7] = PredictRowsBothHalvesAverage;
}

}  // namespace framelift
