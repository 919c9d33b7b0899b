// The reference row kernels of the bitmap writer: the vertical and horizontal 1:2 chroma filters
// and Y'CbCr to BGR in 16.16 fixed point. Every fast path (x86/output_kernels_*.cpp) gives the
// same bytes.
#include "dsp/output_kernels.h"

namespace framelift {

namespace {

// Every filter has six taps summing to 256; outputs are rounded, shifted by 8 and clipped to 0..255,
// as pixelClip would (its index range, -384..639, covers every sum of 0..255 samples with these taps).
constexpr int kFilterShift = 8;
constexpr int kFilterRound = 1 << (kFilterShift - 1);

// The same values as pixelClip over its whole index range.
template <int T0, int T1, int T2, int T3, int T4, int T5>
void VerticalRow(const uint8_t* const rows[6], uint8_t* out, int width) {
  const uint8_t* r0 = rows[0];
  const uint8_t* r1 = rows[1];
  const uint8_t* r2 = rows[2];
  const uint8_t* r3 = rows[3];
  const uint8_t* r4 = rows[4];
  const uint8_t* r5 = rows[5];
  for (int x = 0; x < width; ++x) {
    const int sum = T0 * r0[x] + T1 * r1[x] + T2 * r2[x] + T3 * r3[x] + T4 * r4[x] + T5 * r5[x];
    out[x] = ClipByte((sum + kFilterRound) >> kFilterShift);
  }
}

// Sample 2i and 2i + 1 from X(i - 3) .. X(i + 3); in[-3] and in[width + 2] are the padding.
void HorizontalRowMpeg1(const uint8_t* in, uint8_t* out, int width) {
  for (int i = 0; i < width; ++i) {
    const uint8_t* c = in + i;
    out[2 * i] = ClipByte((5 * c[-3] - 21 * c[-2] + 70 * c[-1] + 228 * c[0] - 37 * c[1] + 11 * c[2] +
                           kFilterRound) >> kFilterShift);
    out[2 * i + 1] = ClipByte((5 * c[3] - 21 * c[2] + 70 * c[1] + 228 * c[0] - 37 * c[-1] + 11 * c[-2] +
                               kFilterRound) >> kFilterShift);
  }
}

void HorizontalRowMpeg2(const uint8_t* in, uint8_t* out, int width) {
  for (int i = 0; i < width; ++i) {
    const uint8_t* c = in + i;
    out[2 * i] = c[0];
    out[2 * i + 1] = ClipByte((21 * (c[-2] + c[3]) - 52 * (c[-1] + c[2]) + 159 * (c[0] + c[1]) +
                               kFilterRound) >> kFilterShift);
  }
}

constexpr int kShift = 16;
constexpr int32_t kRound = 1 << (kShift - 1);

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

const OutputKernels referenceOutputKernels = {
    "reference",
    {VerticalRow<3, -16, 67, 227, -32, 7>, VerticalRow<1, -7, 30, 248, -21, 5>,
     VerticalRow<7, -35, 194, 110, -24, 4>},
    VerticalFramePairOf<VerticalRow<3, -16, 67, 227, -32, 7>>,
    {HorizontalRowMpeg1, HorizontalRowMpeg2},
    BgrRowReference,
};

}  // namespace framelift
