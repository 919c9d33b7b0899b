// Chroma up-sampling to 4:4:4: the vertical 1:2 filters of 4:2:0 (progressive and interlaced frames)
// and the horizontal 1:2 filters for the MPEG-1 and MPEG-2 chroma sample positions (ISO/IEC 11172-2
// places 4:2:0 chroma midway between luma columns, ISO/IEC 13818-2 co-sites it with the even ones).
#include <cstddef>

#include "decode/picture_decoder.h"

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

// The same values as pixelClip over its whole index range, computed instead of looked up so that
// the row loops below vectorise (3 to 4 times faster).
inline uint8_t ClipByte(int v) { return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

// One output row from six source rows of the same columns.
template <int T0, int T1, int T2, int T3, int T4, int T5>
inline void FilterRows(const uint8_t* r0, const uint8_t* r1, const uint8_t* r2, const uint8_t* r3,
                       const uint8_t* r4, const uint8_t* r5, uint8_t* out, int width) {
  for (int x = 0; x < width; ++x) {
    const int sum = T0 * r0[x] + T1 * r1[x] + T2 * r2[x] + T3 * r3[x] + T4 * r4[x] + T5 * r5[x];
    out[x] = ClipByte((sum + kFilterRound) >> kFilterShift);
  }
}

// The two output samples of source column i; c points at X(i), with c[-3]..c[3] readable.
template <typename Sample>
inline void Mpeg1Pair(const Sample* c, uint8_t* out) {
  out[0] = ClipByte((5 * c[-3] - 21 * c[-2] + 70 * c[-1] + 228 * c[0] - 37 * c[1] + 11 * c[2] +
                     kFilterRound) >> kFilterShift);
  out[1] = ClipByte((5 * c[3] - 21 * c[2] + 70 * c[1] + 228 * c[0] - 37 * c[-1] + 11 * c[-2] +
                     kFilterRound) >> kFilterShift);
}

template <typename Sample>
inline void Mpeg2Pair(const Sample* c, uint8_t* out) {
  out[0] = static_cast<uint8_t>(c[0]);
  out[1] = ClipByte((21 * (c[-2] + c[3]) - 52 * (c[-1] + c[2]) + 159 * (c[0] + c[1]) + kFilterRound) >>
                    kFilterShift);
}

// The pair of column i near either edge: its seven neighbours copied with the positions clamped
// to 0..width-1.
template <bool kMpeg2>
inline void EdgePair(const uint8_t* src, int i, int width, uint8_t* out) {
  uint8_t near[7];
  for (int k = -3; k <= 3; ++k) near[k + 3] = src[Clamp(i + k, 0, width - 1)];
  if (kMpeg2) {
    Mpeg2Pair(near + 3, out + 2 * i);
  } else {
    Mpeg1Pair(near + 3, out + 2 * i);
  }
}

// One row: columns 3..width-4 have all taps inside the row and read it directly.
template <bool kMpeg2>
inline void UpsampleRow(const uint8_t* src, int width, uint8_t* out) {
  const int leftEnd = width < 3 ? width : 3;
  const int rightStart = width - 3 > leftEnd ? width - 3 : leftEnd;
  int i = 0;
  for (; i < leftEnd; ++i) EdgePair<kMpeg2>(src, i, width, out);
  for (; i < rightStart; ++i) {
    if (kMpeg2) {
      Mpeg2Pair(src + i, out + 2 * i);
    } else {
      Mpeg1Pair(src + i, out + 2 * i);
    }
  }
  for (; i < width; ++i) EdgePair<kMpeg2>(src, i, width, out);
}

}  // namespace

int32_t CPictureDecoder::UpsampleVertical(const uint8_t* src, uint16_t width, uint16_t rows,
                                          int32_t srcStride, uint8_t* dst, int filterCode) {
  const int w = width;
  const int h = rows;
  auto row = [src, srcStride](int k) { return src + static_cast<ptrdiff_t>(k) * srcStride; };
  auto out = [dst, w](int m) { return dst + static_cast<ptrdiff_t>(m) * w; };

  if (filterCode == kVerticalProgressive) {
    // R(k): source row k clamped to 0..h-1.
    for (int j = 0; j < h; ++j) {
      const uint8_t* m3 = row(Clamp(j - 3, 0, h - 1));
      const uint8_t* m2 = row(Clamp(j - 2, 0, h - 1));
      const uint8_t* m1 = row(Clamp(j - 1, 0, h - 1));
      const uint8_t* c0 = row(j);
      const uint8_t* p1 = row(Clamp(j + 1, 0, h - 1));
      const uint8_t* p2 = row(Clamp(j + 2, 0, h - 1));
      const uint8_t* p3 = row(Clamp(j + 3, 0, h - 1));
      FilterRows<3, -16, 67, 227, -32, 7>(m3, m2, m1, c0, p1, p2, out(2 * j), w);
      FilterRows<3, -16, 67, 227, -32, 7>(p3, p2, p1, c0, m1, m2, out(2 * j + 1), w);
    }
    return 1;
  }

  if (filterCode == kVerticalInterlaced) {
    // h is even. T(k): even k (top field) clamped to 0..h-2, odd k (bottom field) to 1..h-1.
    auto top = [&](int k) { return row(Clamp(k, 0, h - 2)); };
    auto bottom = [&](int k) { return row(Clamp(k, 1, h - 1)); };
    for (int j = 0; j + 1 < h; j += 2) {
      const uint8_t* t[7];  // T(j-6), T(j-4), ..., T(j+6)
      const uint8_t* b[7];  // T(j-5), T(j-3), ..., T(j+7)
      for (int n = 0; n < 7; ++n) {
        t[n] = top(j - 6 + 2 * n);
        b[n] = bottom(j - 5 + 2 * n);
      }
      FilterRows<1, -7, 30, 248, -21, 5>(t[0], t[1], t[2], t[3], t[4], t[5], out(2 * j), w);
      FilterRows<7, -35, 194, 110, -24, 4>(t[1], t[2], t[3], t[4], t[5], t[6], out(2 * j + 2), w);
      FilterRows<7, -35, 194, 110, -24, 4>(b[5], b[4], b[3], b[2], b[1], b[0], out(2 * j + 1), w);
      FilterRows<1, -7, 30, 248, -21, 5>(b[6], b[5], b[4], b[3], b[2], b[1], out(2 * j + 3), w);
    }
    return 1;
  }

  status = kInvalid;
  return 0;
}

int32_t CPictureDecoder::UpsampleHorizontal(const uint8_t* src, uint16_t width, uint16_t rows,
                                            int32_t srcStride, uint8_t* dst, int filterCode) {
  if (filterCode != kHorizontalMpeg1 && filterCode != kHorizontalMpeg2) {
    status = kInvalid;
    return 0;
  }
  const int w = width;
  if (w == 0) return 1;
  for (int r = 0; r < rows; ++r) {
    const uint8_t* in = src + static_cast<ptrdiff_t>(r) * srcStride;
    uint8_t* out = dst + static_cast<ptrdiff_t>(r) * 2 * w;
    if (filterCode == kHorizontalMpeg2) {
      UpsampleRow<true>(in, w, out);
    } else {
      UpsampleRow<false>(in, w, out);
    }
  }
  return 1;
}

}  // namespace framelift
