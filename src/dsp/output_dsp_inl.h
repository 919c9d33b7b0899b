// Constants shared by the SIMD row kernels of the bitmap writer: the filter taps with their largest
// tap split off as 256, and the colour coefficients split into a multiple of 65536 and a 16-bit rest.
// The functions are static: a copy compiled with -mavx2 must never be linked into other files.
#pragma once
#include <cstdint>

#include "dsp/colour_coefficients.h"
#include "dsp/output_kernels.h"

namespace framelift {

// Calls chunk(x) for x = 0, Step, 2 * Step, ... and once more for the last Step samples; the chunks
// overlap when width is not a multiple of Step (their outputs agree). width >= Step.
template <int Step, typename Chunk>
static inline void ForEachStep(int width, Chunk chunk) {
  for (int x = 0;; x += Step) {
    if (x > width - Step) x = width - Step;
    chunk(x);
    if (x == width - Step) break;
  }
}

// kSplit: the taps with 256 taken off tap kBig, so that every partial sum fits 16 bits.
template <VerticalFilter F>
struct VerticalTaps;
template <>
struct VerticalTaps<kVerticalFrame> {
  static constexpr int kSplit[6] = {3, -16, 67, 227 - 256, -32, 7};
  static constexpr int kBig = 3;
};
template <>
struct VerticalTaps<kVerticalFieldNear> {
  static constexpr int kSplit[6] = {1, -7, 30, 248 - 256, -21, 5};
  static constexpr int kBig = 3;
};
template <>
struct VerticalTaps<kVerticalFieldFar> {
  static constexpr int kSplit[6] = {7, -35, 194 - 256, 110, -24, 4};
  static constexpr int kBig = 2;
};

// c = 65536 * high + low with low in -32768..32767.
struct SplitCoefficient {
  int32_t high;
  int32_t low;
};

static inline SplitCoefficient Split(int32_t c) {
  const int32_t high = (c + 32768) >> 16;
  return {high, c - high * 65536};
}

// The coefficients as the kernels add them: blue += cbu * u, red += crv * v, green += cgu * u +
// cgv * v (the table's green coefficients negated).
struct SplitMatrix {
  SplitCoefficient cbu, crv, cgu, cgv;
};

static inline SplitMatrix SplitCoefficients(const YuvToRgbCoefficients& m) {
  return {Split(m.cbu), Split(m.crv), Split(-m.cgu), Split(-m.cgv)};
}

// kLumaScale = 65536 + kLumaLow.
constexpr int32_t kLumaLow = kLumaScale - 65536;
static_assert(kLumaLow > 0 && kLumaLow < 32768, "luma scale splits as 65536 + a 16-bit rest");

// The whole luma term kLumaScale * (Y - 16) + 32768, multiple of 65536 included, as one pmaddwd
// over the words (Y, 2 Y + kLumaPairBias) of each pixel: kLumaPairY * Y + kLumaPairTwiceY * (2 Y +
// kLumaPairBias). The high halves of the colour sums then need only the chroma's multiples of 65536.
constexpr int32_t kLumaPairY = 22301;
constexpr int32_t kLumaPairTwiceY = 27004;
constexpr int32_t kLumaPairBias = -44;
static_assert(kLumaPairY + 2 * kLumaPairTwiceY == kLumaScale, "the pair's Y coefficients add up to kLumaScale");
static_assert(kLumaPairTwiceY * kLumaPairBias == 32768 - 16 * kLumaScale, "the bias gives the rounding and the -16");
static_assert(kLumaPairY < 32768 && kLumaPairTwiceY < 32768, "both coefficients are pmaddwd words");

// A dword of two 16-bit words, a in the low one: the pmaddwd multiplier of (a-lane, b-lane) pairs.
static inline int32_t WordPair(int32_t a, int32_t b) {
  return static_cast<int32_t>((static_cast<uint32_t>(a) & 0xFFFFu) | (static_cast<uint32_t>(b) << 16));
}

}  // namespace framelift
