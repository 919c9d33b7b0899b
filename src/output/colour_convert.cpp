// Y'CbCr to RGB conversion of the bitmap writer: 16.16 fixed point, clipped by table.
#include "output/colour_convert.h"

#include <cstring>

namespace framelift {

namespace {

constexpr int kShift = 16;
constexpr int32_t kRound = 1 << (kShift - 1);

}  // namespace

void WriteBgrRows(uint8_t* out, const YuvPlanes& planes, int width, int height, size_t rowStride,
                  const YuvToRgbCoefficients& matrix, const uint8_t* clip) {
  const int32_t crv = matrix.crv;
  const int32_t cbu = matrix.cbu;
  const int32_t cgu = matrix.cgu;
  const int32_t cgv = matrix.cgv;
  const size_t pixelBytes = static_cast<size_t>(width) * 3;
  for (int r = height - 1; r >= 0; --r) {
    const uint8_t* yRow = planes.y + static_cast<size_t>(r) * planes.lumaStride;
    const uint8_t* cbRow = planes.cb + static_cast<size_t>(r) * planes.chromaStride;
    const uint8_t* crRow = planes.cr + static_cast<size_t>(r) * planes.chromaStride;
    uint8_t* o = out;
    for (int x = 0; x < width; ++x) {
      // |y| < 2^25 and each chroma product < 2^25: the sums stay well inside 32 bits, and for
      // every table row the shifted results stay inside clip's -384..639.
      const int32_t y = kLumaScale * (yRow[x] - 16);
      const int32_t u = cbRow[x] - 128;
      const int32_t v = crRow[x] - 128;
      o[0] = clip[(y + cbu * u + kRound) >> kShift];
      o[1] = clip[(y - cgu * u - cgv * v + kRound) >> kShift];
      o[2] = clip[(y + crv * v + kRound) >> kShift];
      o += 3;
    }
    std::memset(o, 0, rowStride - pixelBytes);
    out += rowStride;
  }
}

}  // namespace framelift
