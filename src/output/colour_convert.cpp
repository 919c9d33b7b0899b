// Y'CbCr to RGB conversion of the bitmap writer: 16.16 fixed point, clipped to 0..255.
#include "output/colour_convert.h"

#include <cstring>

#include "dsp/dsp_tables.h"
#include "dsp/output_kernels.h"

namespace framelift {

// Walks the planes from the last row up while out moves forward, handing each row to the kernel
// fetched once before the loop; a height of 0 writes nothing.
void WriteBgrRows(uint8_t* out, const YuvPlanes& planes, int width, int height, size_t rowStride,
                  const YuvToRgbCoefficients& matrix) {
  const BgrRowFn bgr = ActiveOutputKernels().bgr;
  const size_t pixelBytes = static_cast<size_t>(width) * 3;
  for (int r = height - 1; r >= 0; --r) {
    bgr(planes.y + static_cast<size_t>(r) * planes.lumaStride,
        planes.cb + static_cast<size_t>(r) * planes.chromaStride,
        planes.cr + static_cast<size_t>(r) * planes.chromaStride, out, width, matrix);
    // rowStride must be at least pixelBytes, or the unsigned difference wraps; width 5 with stride
    // 16 clears one byte.
    std::memset(out + pixelBytes, 0, rowStride - pixelBytes);
    out += rowStride;
  }
}

}  // namespace framelift
