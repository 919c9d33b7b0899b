// Y'CbCr to RGB conversion of the bitmap writer: 16.16 fixed point, clipped to 0..255.
#include "output/colour_convert.h"

#include <cstring>

#include "output/output_kernels.h"

namespace framelift {

namespace {

constexpr int kShift = 16;
constexpr int32_t kRound = 1 << (kShift - 1);

// The same values as pixelClip over its whole index range.
}  // namespace

void BgrRowReference(const uint8_t* yRow, const uint8_t* cbRow, const uint8_t* crRow, uint8_t* o,
                     int width, const YuvToRgbCoefficients& matrix) {
  const int32_t crv = matrix.crv;
  const int32_t cbu = matrix.cbu;
  const int32_t cgu = matrix.cgu;
  const int32_t cgv = matrix.cgv;
  for (int x = 0; x < width; ++x) {
    // |y| < 2^25 and each chroma product < 2^25: the sums stay well inside 32 bits, and for
    // every table row the shifted results stay inside pixelClip's -384..639.
    const int32_t y = kLumaScale * (yRow[x] - 16);
    const int32_t u = cbRow[x] - 128;
    const int32_t v = crRow[x] - 128;
    o[0] = ClipByte((y + cbu * u + kRound) >> kShift);
    o[1] = ClipByte((y - cgu * u - cgv * v + kRound) >> kShift);
    o[2] = ClipByte((y + crv * v + kRound) >> kShift);
    o += 3;
  }
}

void WriteBgrRows(uint8_t* out, const YuvPlanes& planes, int width, int height, size_t rowStride,
                  const YuvToRgbCoefficients& matrix) {
  const BgrRowFn bgr = ActiveOutputKernels().bgr;
  const size_t pixelBytes = static_cast<size_t>(width) * 3;
  for (int r = height - 1; r >= 0; --r) {
    bgr(planes.y + static_cast<size_t>(r) * planes.lumaStride,
        planes.cb + static_cast<size_t>(r) * planes.chromaStride,
        planes.cr + static_cast<size_t>(r) * planes.chromaStride, out, width, matrix);
    std::memset(out + pixelBytes, 0, rowStride - pixelBytes);
    out += rowStride;
  }
}

}  // namespace framelift
