// The reference row kernels of the bitmap writer: the vertical and horizontal 1:2 chroma filters
// and Y'CbCr to BGR in 16.16 fixed point. Every fast path (x86/output_kernels_*.cpp) gives the
// same bytes.
#include "dsp/output_kernels.h"

#include "dsp/upsample_taps.h"

namespace framelift {

namespace {

// The taps are those of upsample_taps.h; outputs are rounded, shifted and clipped to 0..255, as
// pixelClip would (its index range, -384..639, covers every sum of 0..255 samples with these taps).
template <VerticalFilter F>
void VerticalRow(const uint8_t* const rows[6], uint8_t* out, int width) {
  constexpr const int* kT = kVerticalTaps[F];
  const uint8_t* r0 = rows[0];
  const uint8_t* r1 = rows[1];
  const uint8_t* r2 = rows[2];
  const uint8_t* r3 = rows[3];
  const uint8_t* r4 = rows[4];
  const uint8_t* r5 = rows[5];
  for (int x = 0; x < width; ++x) {
    const int sum = kT[0] * r0[x] + kT[1] * r1[x] + kT[2] * r2[x] + kT[3] * r3[x] + kT[4] * r4[x] + kT[5] * r5[x];
    out[x] = ClipByte((sum + kUpsampleRound) >> kUpsampleShift);
  }
}

// Sample 2i and 2i + 1 from X(i - 3) .. X(i + 3); in[-3] and in[width + 2] are the padding.
void HorizontalRowMpeg1(const uint8_t* in, uint8_t* out, int width) {
  constexpr const int* kT = kHorizontalMpeg1Taps;
  for (int i = 0; i < width; ++i) {
    const uint8_t* c = in + i;
    out[2 * i] = ClipByte((kT[0] * c[-3] + kT[1] * c[-2] + kT[2] * c[-1] + kT[3] * c[0] + kT[4] * c[1] +
                           kT[5] * c[2] + kUpsampleRound) >> kUpsampleShift);
    out[2 * i + 1] = ClipByte((kT[0] * c[3] + kT[1] * c[2] + kT[2] * c[1] + kT[3] * c[0] + kT[4] * c[-1] +
                               kT[5] * c[-2] + kUpsampleRound) >> kUpsampleShift);
  }
}

void HorizontalRowMpeg2(const uint8_t* in, uint8_t* out, int width) {
  constexpr const int* kT = kHorizontalMpeg2Taps;
  for (int i = 0; i < width; ++i) {
    const uint8_t* c = in + i;
    out[2 * i] = c[0];
    out[2 * i + 1] = ClipByte((kT[0] * (c[-2] + c[3]) + kT[1] * (c[-1] + c[2]) + kT[2] * (c[0] + c[1]) +
                               kUpsampleRound) >> kUpsampleShift);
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
    {VerticalRow<kVerticalFrame>, VerticalRow<kVerticalFieldNear>, VerticalRow<kVerticalFieldFar>},
    VerticalFramePairOf<VerticalRow<kVerticalFrame>>,
    {HorizontalRowMpeg1, HorizontalRowMpeg2},
    BgrRowReference,
};

}  // namespace framelift
