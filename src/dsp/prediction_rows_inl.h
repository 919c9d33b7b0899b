// The reference loop of one prediction inside the window, shared by the reference table and by the
// SIMD files for the widths they do not vectorise. Internal linkage: each file compiles its own
// copy with its own instruction set, so no instance built for one set can stand in for another.
#pragma once
#include <cstddef>
#include <cstdint>

namespace framelift {
namespace {

// One of the eight straight loops: the half-sample case and averaging are fixed per instance.
// The block and its interpolation neighbours lie inside the source window.
template <int kHalfX, int kHalfY, int kAverage>
void PredictRows(const uint8_t* s, uint8_t* d, ptrdiff_t linePitch, ptrdiff_t rowPitch, int width,
                 int height) {
  for (int row = 0; row < height; ++row) {
    for (int i = 0; i < width; ++i) {
      int p;
      if (kHalfX != 0 && kHalfY != 0) {
        p = (s[i] + s[i + 1] + s[i + linePitch] + s[i + linePitch + 1] + 2) >> 2;
      } else if (kHalfX != 0) {
        p = (s[i] + s[i + 1] + 1) >> 1;
      } else if (kHalfY != 0) {
        p = (s[i] + s[i + linePitch] + 1) >> 1;
      } else {
        p = s[i];
      }
      d[i] = static_cast<uint8_t>(kAverage != 0 ? (d[i] + p + 1) >> 1 : p);
    }
    s += rowPitch;
    d += rowPitch;
  }
}

}  // namespace
}  // namespace framelift
