// Hand-made decoded pictures seen through the output view, and direct-formula references of the up-sampling
// filters and the colour conversion, for the bitmap writer tests.
#pragma once
#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "dsp/dsp_tables.h"
#include "output/colour_tables.h"
#include "output/dib_writer.h"

namespace framelift_test {

// Supplies the bitmap tests with a decoder whose frame stores hold reproducible random samples,
// and with a slow, direct computation of the bitmap it should produce. A PictureSetup describes
// the picture, OutputPicture turns it into bound headers and planes, and ReferenceBitmap reads
// these back. Chroma passes through the vertical filter for 4:2:0, then the horizontal one for
// 4:2:0 and 4:2:2, and is joined with luma in ReferencePixel. The references work one sample at a
// time with clamped indices, so they need no padding or scratch rows.
struct PictureSetup {
  uint16_t width;             // horizontal_size
  uint16_t height;            // vertical_size
  uint8_t chromaFormat;       // 1 4:2:0, 2 4:2:2, 3 4:4:4
  bool mpeg2;
  uint8_t progressiveFrame;
  uint8_t pictureCodingType;  // 1 I, 2 P, 3 B
  uint8_t matrixCoefficients;
};

// A decoded picture as the output stage sees it: planes laid out as the picture store lays them
// out (macroblock-aligned, stride equal to the width), filled with seeded random samples, and the
// view of them with the setup's sequence values.
class OutputPicture {
 public:
  explicit OutputPicture(const PictureSetup& s, uint32_t seed = 1) : setup(s) {
    const int rowAlign = setup.mpeg2 && setup.progressiveFrame == 0 ? 32 : 16;
    lumaWidth = static_cast<uint16_t>((setup.width + 15) / 16 * 16);
    lumaHeight = static_cast<uint16_t>((setup.height + rowAlign - 1) / rowAlign * rowAlign);
    chromaWidth = setup.chromaFormat == 3 ? lumaWidth : lumaWidth / 2;
    chromaHeight = setup.chromaFormat == 1 ? lumaHeight / 2 : lumaHeight;
    std::mt19937 random(seed);
    for (int p = 0; p < 3; ++p) {
      planes[p].resize(PlaneSize(p));
      for (uint8_t& sample : planes[p]) sample = static_cast<uint8_t>(random());
      store[p] = planes[p].data();
    }
  }

  size_t PlaneSize(int p) const {
    return p == 0 ? size_t{lumaWidth} * lumaHeight : size_t{chromaWidth} * chromaHeight;
  }
  // The planes the bitmap writer converts.
  uint8_t* const* Store() const { return store; }
  void Fill(int plane, uint8_t value) { std::fill(planes[plane].begin(), planes[plane].end(), value); }

  framelift::DecodedPictureView View() const {
    framelift::DecodedPictureView view;
    for (int p = 0; p < 3; ++p) view.plane[p] = store[p];
    view.lumaWidth = lumaWidth;
    view.lumaHeight = lumaHeight;
    view.chromaWidth = chromaWidth;
    view.chromaHeight = chromaHeight;
    view.horizontalSize = setup.width;
    view.verticalSize = setup.height;
    view.chromaFormat = setup.chromaFormat;
    view.progressiveFrame = setup.progressiveFrame;
    view.matrixCoefficients = setup.matrixCoefficients;
    view.isMpeg2 = setup.mpeg2 ? 1 : 0;
    return view;
  }
  int32_t WriteDib(uint8_t* buffer, uint16_t* width, uint16_t* height, uint8_t formatCode = 5) {
    return framelift::WriteDib(View(), scratch, buffer, width, height, formatCode, status);
  }
  int32_t WritePackedDib(uint8_t* block, uint16_t* width, uint16_t* height, uint8_t matrixWhenUnsignalled) {
    return framelift::ConvertPicture(View(), scratch, nullptr, block, width, height, matrixWhenUnsignalled, status);
  }

  PictureSetup setup;
  uint16_t lumaWidth = 0, lumaHeight = 0, chromaWidth = 0, chromaHeight = 0;
  framelift::OutputScratch scratch;
  framelift::StatusCode status = framelift::kOk;  // written by the writer on failure only

 private:
  std::vector<uint8_t> planes[3];
  uint8_t* store[3] = {};
};

// The kernel paths this build and this CPU have, the reference first.
inline std::vector<framelift::DspPath> AvailableOutputPaths() {
  std::vector<framelift::DspPath> paths;
  for (const framelift::DspPath p : {framelift::DspPath::kReference, framelift::DspPath::kSse2, framelift::DspPath::kAvx2})
    if (framelift::DspPathAvailable(p)) paths.push_back(p);
  return paths;
}

// The output row kernels of one path, or null when the path is not available.
inline const framelift::OutputKernels* KernelsOf(framelift::DspPath path) {
  const framelift::DspTables* tables = framelift::DspTablesFor(path);
  return tables != nullptr ? tables->output : nullptr;
}

inline int Clip255(int v) { return std::clamp(v, 0, 255); }
inline int ClampIndex(int k, int low, int high) { return std::clamp(k, low, high); }

// Each of the three sets sums to 256, so a flat area passes through unchanged after the rounding
// shift by 8: (256 * v + 128) >> 8 is v.
constexpr int kTapsProgressive[6] = {3, -16, 67, 227, -32, 7};
constexpr int kTapsFieldNear[6] = {1, -7, 30, 248, -21, 5};
constexpr int kTapsFieldFar[6] = {7, -35, 194, 110, -24, 4};

// Vertical 1:2, code 4: output rows 2j and 2j+1 are mirror images around source row j.
inline std::vector<uint8_t> ReferenceVerticalProgressive(const uint8_t* src, int w, int h, int stride) {
  std::vector<uint8_t> out(size_t(2 * h) * w);
  for (int m = 0; m < 2 * h; ++m) {
    const int j = m / 2;
    const int direction = m % 2 == 0 ? 1 : -1;
    for (int x = 0; x < w; ++x) {
      int sum = 0;
      for (int t = 0; t < 6; ++t) {
        // An even output row reads j-3 to j+2 and an odd one j+3 down to j-2, so the tap 227 falls
        // on row j both times and 67 on the neighbour nearer to the output row. At j = 0 the even
        // row reads 0, 0, 0, 0, 1, 2.
        const int k = ClampIndex(j + direction * (t - 3), 0, h - 1);
        sum += kTapsProgressive[t] * src[k * stride + x];
      }
      // Negative taps push sums outside a byte: 255 under just the positive taps gives (304 * 255
      // + 128) >> 8 = 303, which clips to 255.
      out[size_t(m) * w + x] = static_cast<uint8_t>(Clip255((sum + 128) >> 8));
    }
  }
  return out;
}

// Vertical 1:2, code 5, written per field: field f holds source rows 2q+f (q = 0..h/2-1, clamped);
// its output rows are 2n+f. Output field row 2q uses the near taps on field rows q-3..q+2 and row
// 2q+1 the far taps on q-2..q+3 (top field); the bottom field is the same mirrored.
inline std::vector<uint8_t> ReferenceVerticalInterlaced(const uint8_t* src, int w, int h, int stride) {
  std::vector<uint8_t> out(size_t(2 * h) * w);
  const int fieldRows = h / 2;
  for (int f = 0; f < 2; ++f) {
    // Clamping happens on the field row, before it is mapped to a plane row, so an edge repeats a
    // line of its own field. With h = 4 and f = 1, field row 2 clamps to 1 and reads plane row 3.
    auto sample = [&](int q, int x) { return src[(2 * ClampIndex(q, 0, fieldRows - 1) + f) * stride + x]; };
    for (int n = 0; n < h; ++n) {
      const int q = n / 2;
      // The near taps serve even output rows of the top field and odd ones of the bottom field;
      // the remaining rows take the far taps.
      const bool nearPhase = (n % 2 == 0) == (f == 0);
      const int* taps = nearPhase ? kTapsFieldNear : kTapsFieldFar;
      for (int x = 0; x < w; ++x) {
        int sum = 0;
        for (int t = 0; t < 6; ++t) {
          int position;
          if (f == 0) position = nearPhase ? q - 3 + t : q - 2 + t;
          else position = nearPhase ? q + 3 - t : q + 2 - t;
          sum += taps[t] * sample(position, x);
        }
        out[size_t(2 * n + f) * w + x] = static_cast<uint8_t>(Clip255((sum + 128) >> 8));
      }
    }
  }
  return out;
}

// Horizontal 1:2, codes 2 and 3.
inline std::vector<uint8_t> ReferenceHorizontal(const uint8_t* src, int w, int h, int stride, int code) {
  std::vector<uint8_t> out(size_t(h) * 2 * w);
  for (int r = 0; r < h; ++r) {
    auto X = [&](int k) { return int{src[r * stride + ClampIndex(k, 0, w - 1)]}; };
    for (int i = 0; i < w; ++i) {
      int even, odd;
      if (code == 2) {
        // Both samples are sited a little to either side of X(i), so they use the same taps
        // mirrored; these also sum to 256.
        even = Clip255((5 * X(i - 3) - 21 * X(i - 2) + 70 * X(i - 1) + 228 * X(i) - 37 * X(i + 1) +
                        11 * X(i + 2) + 128) >> 8);
        odd = Clip255((5 * X(i + 3) - 21 * X(i + 2) + 70 * X(i + 1) + 228 * X(i) - 37 * X(i - 1) +
                       11 * X(i - 2) + 128) >> 8);
      } else {
        // Here the even output coincides with a source sample and is copied, while the odd one
        // lies midway between two and takes symmetric taps.
        even = X(i);
        odd = Clip255((21 * (X(i - 2) + X(i + 3)) - 52 * (X(i - 1) + X(i + 2)) +
                       159 * (X(i) + X(i + 1)) + 128) >> 8);
      }
      out[size_t(r) * 2 * w + 2 * i] = static_cast<uint8_t>(even);
      out[size_t(r) * 2 * w + 2 * i + 1] = static_cast<uint8_t>(odd);
    }
  }
  return out;
}

struct Bgr {
  int b, g, r;
  bool operator==(const Bgr& o) const { return b == o.b && g == o.g && r == o.r; }
};

inline Bgr ReferencePixel(int y, int cb, int cr, const framelift::YuvToRgbCoefficients& k) {
  // 16-bit fixed point: 76309 is 255 / 219 * 65536 rounded, stretching luma 16..235 to 0..255. The
  // 32768 added below rounds to nearest before the shift.
  const int luma = 76309 * (y - 16);
  const int u = cb - 128;
  const int v = cr - 128;
  return {Clip255((luma + k.cbu * u + 32768) >> 16),
          Clip255((luma - k.cgu * u - k.cgv * v + 32768) >> 16),
          Clip255((luma + k.crv * v + 32768) >> 16)};
}

// The whole bitmap (headers and rows) the writer must produce for a picture, from the
// references above.
inline std::vector<uint8_t> ReferenceBitmap(const OutputPicture& picture) {
  const PictureSetup& h = picture.setup;
  uint8_t* const* store = picture.Store();
  const int hs = h.width;
  const int vs = h.height;
  int width = hs, height = vs;
  std::vector<uint8_t> cb(store[1], store[1] + picture.PlaneSize(1));
  std::vector<uint8_t> cr(store[2], store[2] + picture.PlaneSize(2));
  int chromaStride = picture.chromaWidth;
  if (h.chromaFormat != 3) {
    const int cw = hs / 2;
    int rows = vs;
    if (h.chromaFormat == 1) {
      int ch = vs / 2;
      if (h.progressiveFrame == 0) ch &= ~1;
      if (h.progressiveFrame == 0) {
        cb = ReferenceVerticalInterlaced(cb.data(), cw, ch, chromaStride);
        cr = ReferenceVerticalInterlaced(cr.data(), cw, ch, chromaStride);
      } else {
        cb = ReferenceVerticalProgressive(cb.data(), cw, ch, chromaStride);
        cr = ReferenceVerticalProgressive(cr.data(), cw, ch, chromaStride);
      }
      rows = 2 * ch;
      chromaStride = cw;
    }
    const int code = h.mpeg2 ? 3 : 2;
    cb = ReferenceHorizontal(cb.data(), cw, rows, chromaStride, code);
    cr = ReferenceHorizontal(cr.data(), cw, rows, chromaStride, code);
    width = 2 * cw;
    height = rows;
    chromaStride = width;
  }
  const int stride = (3 * width + 3) / 4 * 4;
  const uint32_t image = uint32_t(stride) * height;
  std::vector<uint8_t> out(54 + image, 0);
  auto put32 = [&](int at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  out[0] = 'B';
  out[1] = 'M';
  put32(2, 54 + image);
  put32(10, 54);
  put32(14, 40);
  put32(18, width);
  put32(22, height);
  out[26] = 1;
  out[28] = 24;
  put32(34, image);
  put32(38, 200);
  put32(42, 200);
  const framelift::YuvToRgbCoefficients& k =
      framelift::yuvToRgbTable[h.matrixCoefficients < 8 ? h.matrixCoefficients : 1];
  for (int r = 0; r < height; ++r) {
    uint8_t* row = out.data() + 54 + size_t(height - 1 - r) * stride;
    for (int x = 0; x < width; ++x) {
      const Bgr p = ReferencePixel(store[0][r * picture.lumaWidth + x], cb[r * chromaStride + x],
                                   cr[r * chromaStride + x], k);
      row[3 * x] = static_cast<uint8_t>(p.b);
      row[3 * x + 1] = static_cast<uint8_t>(p.g);
      row[3 * x + 2] = static_cast<uint8_t>(p.r);
    }
  }
  return out;
}

}  // namespace framelift_test
