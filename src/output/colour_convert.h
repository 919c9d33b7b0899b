// Conversion of 4:4:4 Y'CbCr planes to bottom-up 24-bit BGR bitmap rows.
#pragma once
#include <cstddef>
#include <cstdint>

#include "output/colour_tables.h"

namespace framelift {

// The planes of one picture at full chroma resolution, each with its own row stride.
struct YuvPlanes {
  const uint8_t* y;
  const uint8_t* cb;
  const uint8_t* cr;
  size_t lumaStride;
  size_t chromaStride;
};

// Writes height rows of width pixels (blue, green, red) to out, bottom picture row first, each row
// padded with zero bytes to rowStride, with the active row kernel.
void WriteBgrRows(uint8_t* out, const YuvPlanes& planes, int width, int height, size_t rowStride,
                  const YuvToRgbCoefficients& matrix);

}  // namespace framelift
