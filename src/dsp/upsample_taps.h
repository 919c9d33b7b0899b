// The taps of the 1:2 chroma up-sampling filters of the bitmap writer, shared by the reference row
// kernels (output_rows_c.cpp) and the SIMD ones (x86/output_kernels_*.cpp), which must give the same
// bits. Every filter has six taps summing to 256; an output is (sum + 128) >> 8, clipped to a
// sample. Constants only: safe to include from files built for another instruction set.
#pragma once

namespace framelift {

constexpr int kUpsampleShift = 8;
constexpr int kUpsampleTapSum = 1 << kUpsampleShift;
constexpr int kUpsampleRound = 1 << (kUpsampleShift - 1);

// Vertical filters of 4:2:0 chroma over source rows j - 3 .. j + 2 for output row 2j, indexed by
// VerticalFilter (output_kernels.h); the frame filter's row 2j + 1 takes them mirrored, rows j + 3
// .. j - 2.
constexpr int kVerticalTaps[3][6] = {
    {3, -16, 67, 227, -32, 7},   // progressive frame
    {1, -7, 30, 248, -21, 5},    // interlaced frame, output line near its source
    {7, -35, 194, 110, -24, 4},  // interlaced frame, output line between two sources
};

// Horizontal, MPEG-1 chroma siting: sample 2i from X(i - 3) .. X(i + 2), sample 2i + 1 from the
// same taps mirrored, X(i + 3) .. X(i - 2).
constexpr int kHorizontalMpeg1Taps[6] = {5, -21, 70, 228, -37, 11};
// Horizontal, MPEG-2 chroma siting: sample 2i is X(i), sample 2i + 1 from X(i - 2) .. X(i + 3). The
// filter is symmetric, so the kernels add the pairs of samples that share a tap.
constexpr int kHorizontalMpeg2Taps[6] = {21, -52, 159, 159, -52, 21};

constexpr int TapSum(const int (&taps)[6]) { return taps[0] + taps[1] + taps[2] + taps[3] + taps[4] + taps[5]; }
static_assert(TapSum(kVerticalTaps[0]) == kUpsampleTapSum && TapSum(kVerticalTaps[1]) == kUpsampleTapSum &&
                  TapSum(kVerticalTaps[2]) == kUpsampleTapSum,
              "each vertical filter keeps the level");
static_assert(TapSum(kHorizontalMpeg1Taps) == kUpsampleTapSum && TapSum(kHorizontalMpeg2Taps) == kUpsampleTapSum,
              "each horizontal filter keeps the level");
static_assert(kHorizontalMpeg2Taps[0] == kHorizontalMpeg2Taps[5] && kHorizontalMpeg2Taps[1] == kHorizontalMpeg2Taps[4] &&
                  kHorizontalMpeg2Taps[2] == kHorizontalMpeg2Taps[3],
              "the MPEG-2 filter is symmetric");

}  // namespace framelift
