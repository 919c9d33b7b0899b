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
    uint32_t sums[3] = {0, 0, 0};
    for (uint32_t k = 0; k < axis.taps; ++k) {
      if (w[k] == 0) continue;  // past the output's taps, perhaps past the row
      for (int c = 0; c < 3; ++c) sums[c] += uint32_t{p[3 * k + c]} * static_cast<uint32_t>(w[k]);
    }
    for (int c = 0; c < 3; ++c) out[3 * x + c] = Rounded(sums[c]);
  }
}

void ScaleDownC(const uint8_t* const* rows, const int16_t* weights, uint32_t taps, uint8_t* out, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    uint32_t sum = 0;
    for (uint32_t k = 0; k < taps; ++k) {
      if (weights[k] != 0) sum += uint32_t{rows[k][i]} * static_cast<uint32_t>(weights[k]);
    }
    out[i] = Rounded(sum);
  }
}

void FillScaleDspC(ScaleDsp& dsp) {
  dsp.across = ScaleAcrossC;
  dsp.down = ScaleDownC;
}

}  // namespace framelift
