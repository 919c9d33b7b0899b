// The reference prediction kernels (ISO/IEC 13818-2 7.6.4): the eight straight loops of the
// half-sample cases with and without averaging, and the edge-clamped loop.
#include "dsp/prediction_dsp.h"
#include "dsp/prediction_rows_inl.h"

namespace framelift {

namespace {

inline int Clamp(int v, int low, int high) { return v < low ? low : (v > high ? high : v); }

// The block where it crosses the window's edge: every sample position, neighbours included, is
// clamped into the window first, which reads as if the plane were extended by its edge samples.
void PredictRowsClamped(const uint8_t* source, uint8_t* d, int linePitch, int rowPitch, int width,
                        int height, int ix, int iy, int halfX, int halfY, int average,
                        const PredictionWindow& window) {
  const int rowLines = rowPitch / linePitch;
  const int lastColumn = window.columns - 1;
  for (int row = 0; row < height; ++row) {
    const int line = iy + row * rowLines;
    const uint8_t* const l0 =
        source + static_cast<ptrdiff_t>(linePitch) * Clamp(line, window.firstLine, window.lastLine);
    const uint8_t* const l1 =
        source + static_cast<ptrdiff_t>(linePitch) * Clamp(line + halfY, window.firstLine, window.lastLine);
    for (int i = 0; i < width; ++i) {
      const int c0 = Clamp(ix + i, 0, lastColumn);
      const int c1 = Clamp(ix + i + halfX, 0, lastColumn);
      int p;
      if (halfX != 0 && halfY != 0) {
        p = (l0[c0] + l0[c1] + l1[c0] + l1[c1] + 2) >> 2;
      } else if (halfX != 0) {
        p = (l0[c0] + l0[c1] + 1) >> 1;
      } else if (halfY != 0) {
        p = (l0[c0] + l1[c0] + 1) >> 1;
      } else {
        p = l0[c0];
      }
      d[i] = static_cast<uint8_t>(average != 0 ? (d[i] + p + 1) >> 1 : p);
    }
    d += rowPitch;
  }
}

}  // namespace

void FillPredictionDspC(PredictionDsp& dsp) {
  dsp.rows[0] = PredictRows<0, 0, 0>;
  dsp.rows[1] = PredictRows<1, 0, 0>;
  dsp.rows[2] = PredictRows<0, 1, 0>;
  dsp.rows[3] = PredictRows<1, 1, 0>;
  dsp.rows[4] = PredictRows<0, 0, 1>;
  dsp.rows[5] = PredictRows<1, 0, 1>;
  dsp.rows[6] = PredictRows<0, 1, 1>;
  dsp.rows[7] = PredictRows<1, 1, 1>;
  dsp.clamped = PredictRowsClamped;
}

}  // namespace framelift
