// Predictions across a source window's edge on the fast paths: the samples the prediction reads
// are gathered, clamped into the window as the reference clamps them, into a small buffer, and
// the path's straight loop predicts from it.
#include <cstring>

#include "dsp/prediction_dsp.h"

namespace framelift {

namespace {

inline int Clamp(int v, int low, int high) { return v < low ? low : (v > high ? high : v); }

// The largest block gathered: 16 rows two lines apart and one neighbour line, 16 samples and one
// neighbour column (a luma macroblock, or a 4:4:4 chroma one).
constexpr int kEdgeColumns = 32;
constexpr int kEdgeLines = 34;

}  // namespace

void PredictRowsThroughEdgeBuffer(const PredictionDsp& dsp, const uint8_t* source, uint8_t* d, int linePitch,
                                  int rowPitch, int width, int height, int ix, int iy, int halfX, int halfY,
                                  int average, const PredictionWindow& window) {
  const int rowLines = rowPitch / linePitch;
  const int lines = (height - 1) * rowLines + 1 + halfY;
  const int columns = width + halfX;
  PredictRowsFn rows = dsp.rows[halfX | halfY << 1 | (average != 0 ? 4 : 0)];
  if (columns > kEdgeColumns || lines > kEdgeLines || rowLines < 1) {
    PredictionDsp reference;
    FillPredictionDspC(reference);
    reference.clamped(source, d, linePitch, rowPitch, width, height, ix, iy, halfX, halfY, average, window);
    return;
  }
  alignas(16) uint8_t edge[kEdgeLines][kEdgeColumns];
  const int lastColumn = window.columns - 1;
  for (int j = 0; j < lines; ++j) {
    const uint8_t* const line =
        source + static_cast<ptrdiff_t>(linePitch) * Clamp(iy + j, window.firstLine, window.lastLine);
    uint8_t* const e = edge[j];
    if (ix >= 0 && ix + columns - 1 <= lastColumn) {
      std::memcpy(e, line + ix, static_cast<size_t>(columns));
    } else {
      for (int i = 0; i < columns; ++i) e[i] = line[Clamp(ix + i, 0, lastColumn)];
    }
  }
  // Row by row: the kernels advance source and destination by one pitch, and these differ here.
  for (int row = 0; row < height; ++row) {
    rows(edge[row * rowLines], d + static_cast<ptrdiff_t>(rowPitch) * row, kEdgeColumns, 0, width, 1);
  }
}

}  // namespace framelift
