// Constants shared by the SIMD row kernels of the bitmap writer: the filter taps with their largest
// tap split off as 256 (or 128 per sample of a pair), and the colour coefficients split into a
// multiple of 65536 and a 16-bit rest.
// The functions are static: a copy compiled with -mavx2 must never be linked into other files.
#pragma once
#include <cstdint>

#include "dsp/colour_coefficients.h"
#include "dsp/output_kernels.h"
#include "dsp/upsample_taps.h"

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

// The index of a filter's largest tap.
constexpr int LargestTap(const int (&taps)[6]) {
  int big = 0;
  for (int k = 1; k < 6; ++k)
    if (taps[k] > taps[big]) big = k;
  return big;
}

// Tap k with kUpsampleTapSum taken off the largest tap.
constexpr int SplitTap(const int (&taps)[6], int k) {
  return taps[k] - (k == LargestTap(taps) ? kUpsampleTapSum : 0);
}

// A vertical filter's taps (upsample_taps.h) as the kernels use them: kSplit has kUpsampleTapSum
// taken off the largest tap, kBig, so that every partial sum fits 16 bits; the kernels add row kBig
// back after the shift.
template <VerticalFilter F>
struct VerticalTaps {
  static constexpr int kBig = LargestTap(kVerticalTaps[F]);
  static constexpr int kSplit[6] = {SplitTap(kVerticalTaps[F], 0), SplitTap(kVerticalTaps[F], 1),
                                    SplitTap(kVerticalTaps[F], 2), SplitTap(kVerticalTaps[F], 3),
                                    SplitTap(kVerticalTaps[F], 4), SplitTap(kVerticalTaps[F], 5)};
};

// The horizontal filters' taps, by shorter names.
constexpr const int* kM1Taps = kHorizontalMpeg1Taps;
constexpr const int* kM2Taps = kHorizontalMpeg2Taps;

// The horizontal MPEG-1 filter's largest tap, on X(i), as the kernels add it: X(i) after the shift
// and kMpeg1CentreRest before it.
constexpr int kMpeg1CentreRest = kHorizontalMpeg1Taps[3] - kUpsampleTapSum;
static_assert(LargestTap(kHorizontalMpeg1Taps) == 3, "the MPEG-1 filter's largest tap is on X(i)");
// The MPEG-2 filter's centre taps, on s = X(i) + X(i + 1), as the kernels add them: with the tap
// 128 + kMpeg2CentreRest, tap * s = 256 (s >> 1) + 128 (s & 1) + kMpeg2CentreRest * s.
constexpr int kMpeg2CentreRest = kHorizontalMpeg2Taps[2] - kUpsampleTapSum / 2;
static_assert(kMpeg2CentreRest > 0, "the MPEG-2 centre taps exceed 128");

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
