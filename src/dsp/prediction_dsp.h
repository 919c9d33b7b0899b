// Motion-compensation and block-addition kernels: the C++ references and their tables.
#pragma once
#include <cstddef>
#include <cstdint>

namespace framelift {

// The samples of a prediction source that a prediction may read: columns 0..columns - 1 and lines
// firstLine..lastLine, lines counted in line pitches from the source pointer. Positions beyond are
// read from the nearest edge sample (edge extension), so a damaged vector never leaves the plane.
struct PredictionWindow {
  int32_t columns;
  int32_t firstLine;
  int32_t lastLine;
};

// One prediction inside the window: `height` rows of `width` samples, s and d advancing by
// rowPitch per row; the vertical half-sample neighbour is linePitch below. The case is fixed per
// kernel; the table holds the eight of them, indexed by half-x | half-y << 1 | average << 2.
using PredictRowsFn = void (*)(const uint8_t* s, uint8_t* d, ptrdiff_t linePitch, ptrdiff_t rowPitch,
                               int width, int height);

// A prediction whose samples cross the window's edge: source is the plane (line 0, column 0),
// (ix, iy) the integer position of the first sample, d the first destination sample.
using PredictRowsClampedFn = void (*)(const uint8_t* source, uint8_t* d, int linePitch, int rowPitch,
                                      int width, int height, int ix, int iy, int halfX, int halfY,
                                      int average, const PredictionWindow& window);

constexpr int kPredictRowsCases = 8;

struct PredictionDsp {
  PredictRowsFn rows[kPredictRowsCases];
  // Null: the edge samples are gathered into a small buffer and `rows` predicts from it.
  PredictRowsClampedFn clamped;
};

// 8x8 block of inverse-transformed values (-256..255) onto 8 rows of 8 samples `stride` apart.
// add: d = pixelClip[v + d]; put (intra): d = pixelClip[v + 128]. pixelClip points at entry 0 of
// a table indexed -384..639 (the SIMD kernels clip by saturation, with the same results).
using AddBlockFn = void (*)(uint8_t* d, ptrdiff_t stride, const int16_t* block, const uint8_t* pixelClip);

// Sets the 64 values of a coefficient block to 0 (the reconstruction kernels leave the blocks they
// read zero; this clears the blocks a fault leaves written).
using ClearBlockFn = void (*)(int16_t* block);

struct BlockDsp {
  AddBlockFn add;
  AddBlockFn put;
  ClearBlockFn clear;
};

// The references (prediction_c.cpp, block_c.cpp).
void FillPredictionDspC(PredictionDsp& dsp);
void FillBlockDspC(BlockDsp& dsp);

// Any path: a prediction across the window's edge through `rows` of that path, with the samples
// gathered into a buffer first; exactly the reference's result (prediction_edge.cpp).
void PredictRowsThroughEdgeBuffer(const PredictionDsp& dsp, const uint8_t* source, uint8_t* d, int linePitch,
                                  int rowPitch, int width, int height, int ix, int iy, int halfX, int halfY,
                                  int average, const PredictionWindow& window);

void InitPredictionDspSse2(PredictionDsp& dsp);
void InitPredictionDspAvx2(PredictionDsp& dsp);
void InitBlockDspSse2(BlockDsp& dsp);
void InitBlockDspAvx2(BlockDsp& dsp);

}  // namespace framelift
