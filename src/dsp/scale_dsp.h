// Separable resampling kernels for thumbnails: a row of 3-sample pixels shrunk or stretched along
// the row, and rows combined into one. The C++ reference, the table through which the media
// layer's scaler calls them, and the x86 overrides.
#pragma once
#include <cstddef>
#include <cstdint>

namespace framelift {

// Weights are in units of 2^-14; the weights of one output sample sum to 2^14 (each at most 2^14,
// so that they fit 16 bits), and every sum is rounded as (sum + 2^13) >> 14.
inline constexpr int kScaleWeightBits = 14;

// One axis of a resampling: output sample i is the sum over k < taps of
// weights[i * taps + k] * source[first[i] + k], rounded. Weights past an output's own taps are 0,
// and the source samples past its last weight that is not 0 need not exist (no kernel reads them).
struct ScaleAxis {
  uint32_t taps;
  const uint32_t* first;
  const int16_t* weights;
};

// `count` output pixels of 3 samples each, along the row `in` of `inBytes` readable bytes; the
// three samples of a pixel are filtered alike. `axis.taps` is a multiple of 4.
using ScaleAcrossFn = void (*)(const uint8_t* in, size_t inBytes, uint8_t* out, uint32_t count,
                               const ScaleAxis& axis);
// out[i] for i < count from rows[0..taps)[i] with weights[0..taps), rounded; every row is readable.
using ScaleDownFn = void (*)(const uint8_t* const* rows, const int16_t* weights, uint32_t taps, uint8_t* out,
                             size_t count);

struct ScaleDsp {
  ScaleAcrossFn across;
  ScaleDownFn down;
};

// The references (scale_c.cpp).
void ScaleAcrossC(const uint8_t* in, size_t inBytes, uint8_t* out, uint32_t count, const ScaleAxis& axis);
void ScaleDownC(const uint8_t* const* rows, const int16_t* weights, uint32_t taps, uint8_t* out, size_t count);
void FillScaleDspC(ScaleDsp& dsp);

// Overrides of the x86 paths (src/dsp/x86, built with FRAMELIFT_SIMD on x86 only).
void InitScaleDspAvx2(ScaleDsp& dsp);

}  // namespace framelift
