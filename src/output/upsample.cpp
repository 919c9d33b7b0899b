// Chroma up-sampling to 4:4:4: the vertical 1:2 filters of 4:2:0 (progressive and interlaced frames)
// and the horizontal 1:2 filters for the MPEG-1 and MPEG-2 chroma sample positions (ISO/IEC 11172-2
// places 4:2:0 chroma midway between luma columns, ISO/IEC 13818-2 co-sites it with the even ones).
// The plain C++ row kernels here are the reference of every faster path.
#include <cstddef>
#include <cstring>
#include <new>

#include "decode/picture_decoder.h"
#include "output/output_kernels.h"

namespace framelift {

namespace {

// Every filter has six taps summing to 256; outputs are rounded, shifted by 8 and clipped to 0..255,
// as pixelClip would (its index range, -384..639, covers every sum of 0..255 samples with these taps).
constexpr int kFilterShift = 8;
constexpr int kFilterRound = 1 << (kFilterShift - 1);

enum : int {
  kHorizontalMpeg1 = 2,      // both output samples interpolated
  kHorizontalMpeg2 = 3,      // even output samples co-sited with the source
  kVerticalProgressive = 4,  // frame filter over adjacent rows
  kVerticalInterlaced = 5,   // field filter: each field within itself
};

inline int Clamp(int k, int low, int high) { return k < low ? low : (k > high ? high : k); }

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

}  // namespace

const OutputKernels referenceOutputKernels = {
    "reference",
    {VerticalRow<3, -16, 67, 227, -32, 7>, VerticalRow<1, -7, 30, 248, -21, 5>,
     VerticalRow<7, -35, 194, 110, -24, 4>},
    VerticalFramePairOf<VerticalRow<3, -16, 67, 227, -32, 7>>,
    {HorizontalRowMpeg1, HorizontalRowMpeg2},
    BgrRowReference,
};

void VerticalRowSources(const uint8_t* src, int32_t srcStride, int h, bool interlaced, int m,
                        const uint8_t* rows[6], VerticalFilter* filter) {
  auto row = [src, srcStride](int k) { return src + static_cast<ptrdiff_t>(k) * srcStride; };
  if (!interlaced) {
    // Output rows 2j and 2j + 1 mirror each other around source row j; R(k) is clamped to 0..h-1.
    const int j = m >> 1;
    const int direction = (m & 1) == 0 ? 1 : -1;
    for (int t = 0; t < 6; ++t) rows[t] = row(Clamp(j + direction * (t - 3), 0, h - 1));
    *filter = kVerticalFrame;
    return;
  }
  // Per four output rows 2j .. 2j + 3 (j even): T(k) is source row k clamped to 0..h-2 for even k
  // (top field) and to 1..h-1 for odd k (bottom field).
  auto field = [&](int k) { return row((k & 1) == 0 ? Clamp(k, 0, h - 2) : Clamp(k, 1, h - 1)); };
  int first = 0, step = 2;
  switch (m & 3) {
    case 0:  // top field, near: T(j-6) .. T(j+4), j = m / 2
      first = m / 2 - 6;
      *filter = kVerticalFieldNear;
      break;
    case 2:  // top field, far: T(j-4) .. T(j+6), j = (m - 2) / 2
      first = (m - 2) / 2 - 4;
      *filter = kVerticalFieldFar;
      break;
    case 1:  // bottom field, far: T(j+5) .. T(j-5), j = (m - 1) / 2
      first = (m - 1) / 2 + 5;
      step = -2;
      *filter = kVerticalFieldFar;
      break;
    default:  // bottom field, near: T(j+7) .. T(j-3), j = (m - 3) / 2
      first = (m - 3) / 2 + 7;
      step = -2;
      *filter = kVerticalFieldNear;
      break;
  }
  for (int t = 0; t < 6; ++t) rows[t] = field(first + step * t);
}

void VerticalFramePairSources(const uint8_t* src, int32_t srcStride, int h, int j, const uint8_t* rows[7]) {
  for (int t = 0; t < 7; ++t) rows[t] = src + static_cast<ptrdiff_t>(Clamp(j + t - 3, 0, h - 1)) * srcStride;
}

void PadChromaRow(uint8_t* padded, int width) {
  std::memset(padded, padded[kHorizontalPad], kHorizontalPad);
  std::memset(padded + kHorizontalPad + width, padded[kHorizontalPad + width - 1], kHorizontalPad);
}

int32_t CPictureDecoder::UpsampleVertical(const uint8_t* src, uint16_t width, uint16_t rows,
                                          int32_t srcStride, uint8_t* dst, int filterCode) {
  if (filterCode != kVerticalProgressive && filterCode != kVerticalInterlaced) {
    status = kInvalid;
    return 0;
  }
  const OutputKernels& kernels = ActiveOutputKernels();
  const int w = width;
  const int h = rows;
  if (w == 0) return 1;
  for (int m = 0; m < 2 * h; ++m) {
    const uint8_t* sources[6];
    VerticalFilter filter;
    VerticalRowSources(src, srcStride, h, filterCode == kVerticalInterlaced, m, sources, &filter);
    kernels.vertical[filter](sources, dst + static_cast<ptrdiff_t>(m) * w, w);
  }
  return 1;
}

int32_t CPictureDecoder::UpsampleHorizontal(const uint8_t* src, uint16_t width, uint16_t rows,
                                            int32_t srcStride, uint8_t* dst, int filterCode) {
  if (filterCode != kHorizontalMpeg1 && filterCode != kHorizontalMpeg2) {
    status = kInvalid;
    return 0;
  }
  const int w = width;
  if (w == 0 || rows == 0) return 1;
  uint8_t* padded = new (std::nothrow) uint8_t[static_cast<size_t>(w) + 2 * kHorizontalPad];
  if (padded == nullptr) {
    status = kNoMemory;
    return 0;
  }
  const HorizontalRowFn filter = ActiveOutputKernels().horizontal[filterCode == kHorizontalMpeg2 ? 1 : 0];
  for (int r = 0; r < rows; ++r) {
    std::memcpy(padded + kHorizontalPad, src + static_cast<ptrdiff_t>(r) * srcStride, static_cast<size_t>(w));
    PadChromaRow(padded, w);
    filter(padded + kHorizontalPad, dst + static_cast<ptrdiff_t>(r) * 2 * w, w);
  }
  delete[] padded;
  return 1;
}

}  // namespace framelift
