// Row kernels of the bitmap writer (chroma up-sampling and Y'CbCr to BGR) behind one table of
// function pointers: the plain C++ kernels are the reference, SSE2 and AVX2 variants produce
// byte-identical rows. dsp_dispatch.cpp puts one table in each path.
#pragma once
#include <cstdint>

#include "dsp/colour_coefficients.h"

namespace framelift {

// v clipped to a sample, 0..255.
inline uint8_t ClipByte(int32_t v) { return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

// The three vertical 1:2 filters of 4:2:0 chroma; their taps are kVerticalTaps (upsample_taps.h).
enum VerticalFilter : int {
  kVerticalFrame = 0,      // progressive frame
  kVerticalFieldNear = 1,  // interlaced frame, output line near its source
  kVerticalFieldFar = 2,   // interlaced frame, output line between two sources
};

// One output row of width samples: out[x] = clip((sum of tap k * rows[k][x] + 128) >> 8).
// Reads exactly columns 0..width-1 of each row and writes exactly width bytes.
using VerticalRowFn = void (*)(const uint8_t* const rows[6], uint8_t* out, int width);

// Output rows 2j and 2j + 1 of the progressive frame filter, which mirror each other around source
// row j: rows[0..6] are source rows j - 3 .. j + 3 (clamped), `even` gets the row of taps over
// rows[0..5], `odd` the row of the same taps over rows[6] .. rows[1]. Both rows read the same seven
// source rows, so a fused kernel loads each of them once.
using VerticalPairFn = void (*)(const uint8_t* const rows[7], uint8_t* even, uint8_t* odd, int width);

// A pair kernel made of two calls of a one-row frame kernel.
template <VerticalRowFn Row>
void VerticalFramePairOf(const uint8_t* const rows[7], uint8_t* even, uint8_t* odd, int width) {
  const uint8_t* const mirrored[6] = {rows[6], rows[5], rows[4], rows[3], rows[2], rows[1]};
  Row(rows, even, width);
  Row(mirrored, odd, width);
}

// Horizontal 1:2 of one row: writes 2 * width bytes. in[-3] .. in[width + 2] must be readable and
// hold the row with its edge samples repeated (the clamped positions of the filters).
using HorizontalRowFn = void (*)(const uint8_t* in, uint8_t* out, int width);

// One bitmap row: width pixels as blue, green, red, 3 * width bytes, from full-resolution samples.
using BgrRowFn = void (*)(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, uint8_t* out,
                          int width, const YuvToRgbCoefficients& matrix);

struct OutputKernels {
  const char* name;
  VerticalRowFn vertical[3];      // indexed by VerticalFilter
  VerticalPairFn verticalFramePair;
  HorizontalRowFn horizontal[2];  // 0: MPEG-1 chroma siting, 1: MPEG-2 chroma siting
  BgrRowFn bgr;
};

// The tables of each path, defined beside their kernels.
extern const OutputKernels referenceOutputKernels;
#if FRAMELIFT_SIMD
extern const OutputKernels sse2OutputKernels;
extern const OutputKernels avx2OutputKernels;
#endif

// Edge samples a padded row needs on each side for the horizontal filters.
constexpr int kHorizontalPad = 3;

// The reference colour row kernel (output_rows_c.cpp), also the scalar tail of the fast paths.
void BgrRowReference(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, uint8_t* out, int width,
                     const YuvToRgbCoefficients& matrix);

}  // namespace framelift
