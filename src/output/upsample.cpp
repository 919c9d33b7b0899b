// Chroma up-sampling to 4:4:4: the vertical 1:2 filters of 4:2:0 (progressive and interlaced frames)
// and the horizontal 1:2 filters for the MPEG-1 and MPEG-2 chroma sample positions (ISO/IEC 11172-2
// places 4:2:0 chroma midway between luma columns, ISO/IEC 13818-2 co-sites it with the even ones).
// The kernels themselves are in src/dsp (output_rows_c.cpp and its fast paths).
#include <cstddef>
#include <cstring>
#include <new>

#include "dsp/dsp_tables.h"
#include "dsp/output_kernels.h"
#include "output/chroma_rows.h"
#include "output/upsample.h"

namespace framelift {

namespace {

enum : int {
  kHorizontalMpeg1 = 2,      // both output samples interpolated
  kHorizontalMpeg2 = 3,      // even output samples co-sited with the source
  kVerticalProgressive = 4,  // frame filter over adjacent rows
  kVerticalInterlaced = 5,   // field filter: each field within itself
};

inline int Clamp(int k, int low, int high) { return k < low ? low : (k > high ? high : k); }

}  // namespace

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

int32_t UpsampleVertical(const uint8_t* src, uint16_t width, uint16_t rows, int32_t srcStride, uint8_t* dst,
                         int filterCode, StatusCode& status) {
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

int32_t UpsampleHorizontal(const uint8_t* src, uint16_t width, uint16_t rows, int32_t srcStride, uint8_t* dst,
                           int filterCode, StatusCode& status) {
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
