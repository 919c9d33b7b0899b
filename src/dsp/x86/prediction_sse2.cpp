// Prediction kernels on SSE2 (ISO/IEC 13818-2 7.6.4), bit for bit those of dsp/prediction_c.cpp:
// pavgb's (a + b + 1) >> 1 is exactly the reference's rounding of two-sample and bidirectional
// averages, and every load reads only samples the reference reads.
#include "dsp/prediction_dsp.h"
#include "dsp/prediction_rows_inl.h"

#include <emmintrin.h>

namespace framelift {

namespace {

inline __m128i Load16(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline __m128i Load8(const uint8_t* p) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)); }

// The interpolated samples of one row of 16 (kWide) or 8 from s; the four-sample average
// (a + b + c + d + 2) >> 2 is formed in 16-bit lanes.
template <int kHalfX, int kHalfY, bool kWide>
inline __m128i Interpolate(const uint8_t* s, ptrdiff_t linePitch) {
  const auto load = [](const uint8_t* p) { return kWide ? Load16(p) : Load8(p); };
  if (kHalfX != 0 && kHalfY != 0) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i two = _mm_set1_epi16(2);
    const __m128i a = load(s), b = load(s + 1), c = load(s + linePitch), e = load(s + linePitch + 1);
    const __m128i lo = _mm_add_epi16(_mm_add_epi16(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero)),
                                     _mm_add_epi16(_mm_unpacklo_epi8(c, zero), _mm_unpacklo_epi8(e, zero)));
    const __m128i sumLo = _mm_srli_epi16(_mm_add_epi16(lo, two), 2);
    if (!kWide) return _mm_packus_epi16(sumLo, sumLo);
    const __m128i hi = _mm_add_epi16(_mm_add_epi16(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero)),
                                     _mm_add_epi16(_mm_unpackhi_epi8(c, zero), _mm_unpackhi_epi8(e, zero)));
    return _mm_packus_epi16(sumLo, _mm_srli_epi16(_mm_add_epi16(hi, two), 2));
  } else if (kHalfX != 0) {
    return _mm_avg_epu8(load(s), load(s + 1));
  } else if (kHalfY != 0) {
    return _mm_avg_epu8(load(s), load(s + linePitch));
  }
  return load(s);
}

template <int kHalfX, int kHalfY, int kAverage>
void PredictRowsSse2(const uint8_t* s, uint8_t* d, ptrdiff_t linePitch, ptrdiff_t rowPitch, int width,
                     int height) {
  if (width == 16) {
    for (int row = 0; row < height; ++row, s += rowPitch, d += rowPitch) {
      __m128i p = Interpolate<kHalfX, kHalfY, true>(s, linePitch);
      if (kAverage != 0) p = _mm_avg_epu8(p, Load16(d));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d), p);
    }
  } else if (width == 8) {
    for (int row = 0; row < height; ++row, s += rowPitch, d += rowPitch) {
      __m128i p = Interpolate<kHalfX, kHalfY, false>(s, linePitch);
      if (kAverage != 0) p = _mm_avg_epu8(p, Load8(d));
      _mm_storel_epi64(reinterpret_cast<__m128i*>(d), p);
    }
  } else {  // other widths, never produced by the decoder
    PredictRows<kHalfX, kHalfY, kAverage>(s, d, linePitch, rowPitch, width, height);
  }
}

}  // namespace

void InitPredictionDspSse2(PredictionDsp& dsp) {
  dsp.rows[0] = PredictRowsSse2<0, 0, 0>;
  dsp.rows[1] = PredictRowsSse2<1, 0, 0>;
  dsp.rows[2] = PredictRowsSse2<0, 1, 0>;
  dsp.rows[3] = PredictRowsSse2<1, 1, 0>;
  dsp.rows[4] = PredictRowsSse2<0, 0, 1>;
  dsp.rows[5] = PredictRowsSse2<1, 0, 1>;
  dsp.rows[6] = PredictRowsSse2<0, 1, 1>;
  dsp.rows[7] = PredictRowsSse2<1, 1, 1>;
  dsp.clamped = nullptr;  // gathered into an edge buffer, then predicted by the rows above
}

}  // namespace framelift
