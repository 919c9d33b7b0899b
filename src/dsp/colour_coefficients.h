// The Y'CbCr to RGB coefficients one bitmap row is converted with, as the row kernels take them.
#pragma once
#include <cstdint>

namespace framelift {

// Coefficients scaled by 65536, including the expansion of the 16..235 / 16..240 video range to
// 0..255. crv: Cr into red; cbu: Cb into blue; cgu, cgv: Cb and Cr out of green.
struct YuvToRgbCoefficients {
  int32_t crv;
  int32_t cbu;
  int32_t cgu;
  int32_t cgv;
};

// 65536 * 255 / 219, to the nearest integer: expands luma 16..235 to 0..255.
constexpr int32_t kLumaScale = 76309;

}  // namespace framelift
