// The resampling kernels' reference: plain sums of weighted samples, rounded.
#include "dsp/scale_dsp.h"

namespace framelift {

namespace {

inline uint8_t Rounded(uint32_t sum) {
  return static_cast<uint8_t>((sum + (1u << (kScaleWeightBits - 1))) >> kScaleWeightBits);
}

}  // namespace

void ScaleAcrossC(const uint8_t* in, size_t inBytes, uint8_t* out, uint32_t count, const ScaleAxis& axis) {
  (void)inBytes;
  for (uint32_t x = 0; x < count; ++x) {
    const int16_t* w = axis.weights + size_t{x} * axis.taps;
    const uint8_t* p = in + size_t{axis.first[x]} * 3;
    uint32_t used = axis.taps;  // up to the last weight that is not 0: the samples past it may not exist
    while (used > 0 && w[used - 1] == 0) --used;
    uint32_t s0 = 0, s1 = 0, s2 = 0;
    for (uint32_t k = 0; k < used; ++k, p += 3) {
      const uint32_t weight = static_cast<uint32_t>(w[k]);
      s0 += p[0] * weight;
      s1 += p[1] * weight;
      s2 += p[2] * weight;
    }
    out[3 * x] = Rounded(s0);
    out[3 * x + 1] = Rounded(s1);
    out[3 * x + 2] = Rounded(s2);
  }
}

void ScaleDownC(const uint8_t* const* rows, const int16_t* weights, uint32_t taps, uint8_t* out, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    uint32_t sum = 0;
    for (uint32_t k = 0; k < taps; ++k) sum += uint32_t{rows[k][i]} * static_cast<uint32_t>(weights[k]);
    out[i] = Rounded(sum);
  }
}

void FillScaleDspC(ScaleDsp& dsp) {
  dsp.across = ScaleAcrossC;
  dsp.down = ScaleDownC;
}

}  // namespace framelift
