// A CPictureDecoder with hand-made frame stores, and direct-formula references of the up-sampling
// filters and the colour conversion, for the bitmap writer tests.
#pragma once
#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "decode/picture_decoder.h"
#include "dsp/dsp_tables.h"
#include "output/colour_tables.h"
#include "syntax/video_headers.h"

namespace framelift_test {

struct PictureSetup {
  uint16_t width;             // horizontal_size
  uint16_t height;            // vertical_size
  uint8_t chromaFormat;       // 1 4:2:0, 2 4:2:2, 3 4:4:4
  bool mpeg2;
  uint8_t progressiveFrame;
  uint8_t pictureCodingType;  // 1 I, 2 P, 3 B
  uint8_t matrixCoefficients;
};

// Binds headers and allocates newRef and auxFrame the way the picture store lays them out
// (macroblock-aligned planes, stride equal to the width), filled with seeded random samples.
class OutputPicture {
 public:
  explicit OutputPicture(const PictureSetup& setup, uint32_t seed = 1) {
    headers.horizontal_size = setup.width;
    headers.vertical_size = setup.height;
    headers.chroma_format = setup.chromaFormat;
    headers.progressive_frame = setup.progressiveFrame;
    headers.picture_coding_type = setup.pictureCodingType;
    headers.matrix_coefficients = setup.matrixCoefficients;
    decoder.headers[0] = &headers;
    decoder.isMpeg2[0] = setup.mpeg2 ? 1 : 0;
    decoder.codedHorizontalSize = setup.width;
    decoder.codedVerticalSize = setup.height;
    decoder.codedChromaFormat = setup.chromaFormat;
    const int rowAlign = setup.mpeg2 && setup.progressiveFrame == 0 ? 32 : 16;
    decoder.lumaWidth = static_cast<uint16_t>((setup.width + 15) / 16 * 16);
    decoder.lumaHeight = static_cast<uint16_t>((setup.height + rowAlign - 1) / rowAlign * rowAlign);
    decoder.chromaWidth = setup.chromaFormat == 3 ? decoder.lumaWidth : decoder.lumaWidth / 2;
    decoder.chromaHeight = setup.chromaFormat == 1 ? decoder.lumaHeight / 2 : decoder.lumaHeight;
    decoder.status = framelift::kOk;  // as AllocateFrames leaves it
    std::mt19937 random(seed);
    for (int p = 0; p < 3; ++p) {
      const size_t size = PlaneSize(p);
      // Owned by the decoder's store blocks, as AllocateFrames leaves them.
      decoder.storeBlocks[3 * p] = std::make_unique<uint8_t[]>(size);
      decoder.storeBlocks[3 * p + 2] = std::make_unique<uint8_t[]>(size);
      decoder.newRef[p] = decoder.storeBlocks[3 * p].get();
      decoder.auxFrame[p] = decoder.storeBlocks[3 * p + 2].get();
      for (size_t i = 0; i < size; ++i) {
        decoder.newRef[p][i] = static_cast<uint8_t>(random());
        decoder.auxFrame[p][i] = static_cast<uint8_t>(random());
      }
    }
  }

  size_t PlaneSize(int p) const {
    return p == 0 ? size_t{decoder.lumaWidth} * decoder.lumaHeight
                  : size_t{decoder.chromaWidth} * decoder.chromaHeight;
  }
  // The store the bitmap writer must convert.
  uint8_t* const* Store() const {
    return headers.picture_coding_type == 3 ? decoder.auxFrame : decoder.newRef;
  }
  void Fill(int plane, uint8_t value) {
    std::fill(decoder.newRef[plane], decoder.newRef[plane] + PlaneSize(plane), value);
    std::fill(decoder.auxFrame[plane], decoder.auxFrame[plane] + PlaneSize(plane), value);
  }

  framelift::VideoHeaders headers;
  framelift::CPictureDecoder decoder;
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
        const int k = ClampIndex(j + direction * (t - 3), 0, h - 1);
        sum += kTapsProgressive[t] * src[k * stride + x];
      }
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
    auto sample = [&](int q, int x) { return src[(2 * ClampIndex(q, 0, fieldRows - 1) + f) * stride + x]; };
    for (int n = 0; n < h; ++n) {
      const int q = n / 2;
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
        even = Clip255((5 * X(i - 3) - 21 * X(i - 2) + 70 * X(i - 1) + 228 * X(i) - 37 * X(i + 1) +
                        11 * X(i + 2) + 128) >> 8);
        odd = Clip255((5 * X(i + 3) - 21 * X(i + 2) + 70 * X(i + 1) + 228 * X(i) - 37 * X(i - 1) +
                       11 * X(i - 2) + 128) >> 8);
      } else {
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
  const framelift::CPictureDecoder& d = picture.decoder;
  const framelift::VideoHeaders& h = picture.headers;
  uint8_t* const* store = picture.Store();
  const int hs = h.horizontal_size;
  const int vs = h.vertical_size;
  int width = hs, height = vs;
  std::vector<uint8_t> cb(store[1], store[1] + picture.PlaneSize(1));
  std::vector<uint8_t> cr(store[2], store[2] + picture.PlaneSize(2));
  int chromaStride = d.chromaWidth;
  if (h.chroma_format != 3) {
    const int cw = hs / 2;
    int rows = vs;
    if (h.chroma_format == 1) {
      int ch = vs / 2;
      if (h.progressive_frame == 0) ch &= ~1;
      if (h.progressive_frame == 0) {
        cb = ReferenceVerticalInterlaced(cb.data(), cw, ch, chromaStride);
        cr = ReferenceVerticalInterlaced(cr.data(), cw, ch, chromaStride);
      } else {
        cb = ReferenceVerticalProgressive(cb.data(), cw, ch, chromaStride);
        cr = ReferenceVerticalProgressive(cr.data(), cw, ch, chromaStride);
      }
      rows = 2 * ch;
      chromaStride = cw;
    }
    const int code = d.isMpeg2[0] ? 3 : 2;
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
      framelift::yuvToRgbTable[h.matrix_coefficients < 8 ? h.matrix_coefficients : 1];
  for (int r = 0; r < height; ++r) {
    uint8_t* row = out.data() + 54 + size_t(height - 1 - r) * stride;
    for (int x = 0; x < width; ++x) {
      const Bgr p = ReferencePixel(store[0][r * d.lumaWidth + x], cb[r * chromaStride + x],
                                   cr[r * chromaStride + x], k);
      row[3 * x] = static_cast<uint8_t>(p.b);
      row[3 * x + 1] = static_cast<uint8_t>(p.g);
      row[3 * x + 2] = static_cast<uint8_t>(p.r);
    }
  }
  return out;
}

}  // namespace framelift_test
