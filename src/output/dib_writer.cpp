// The bitmap writer: picks the finished picture's store, up-samples its chroma to 4:4:4 and writes
// a 24-bit bottom-up DIB with its BITMAPFILEHEADER and BITMAPINFOHEADER.
#include <cstddef>
#include <cstring>

#include "output/dib_writer.h"

#include "dsp/dsp_tables.h"
#include "dsp/output_kernels.h"
#include "output/chroma_rows.h"
#include "output/colour_tables.h"
#include "output/dib_headers.h"
#include "platform/allocation.h"
#include "syntax/mpeg_codes.h"

namespace framelift {

namespace {

constexpr int kDibHeaderBytes = kFileHeaderBytes + kInfoHeaderBytes;

// Byte offsets of the fields filled in per picture; everything else is dibHeaderTemplate.
constexpr int kOffsetFileSize = 2;
constexpr int kOffsetWidth = 18;
constexpr int kOffsetHeight = 22;
constexpr int kOffsetImageSize = 34;

// The rows are converted bottom-up, long after the decoder wrote them: the chroma source row a
// progressive pair this many pairs on will add is asked for ahead of time: the vertical filter
// waited on those rows; luma rows asked for ahead did not pay (docs/performance_notes.md).
constexpr int kPrefetchPairs = 4;
constexpr int kCacheLine = 64;

inline void PrefetchRow(const uint8_t* row, int bytes) {
#if defined(__GNUC__) || defined(__clang__)
  for (int x = 0; x < bytes; x += kCacheLine) __builtin_prefetch(row + x);
#else
  (void)row;
  (void)bytes;
#endif
}

// Little-endian; 0x42 0x4D is "BM". Sizes, width and height are written per picture.
const uint8_t dibHeaderTemplate[kDibHeaderBytes] = {
    // BITMAPFILEHEADER: bfType, bfSize, bfReserved1, bfReserved2, bfOffBits
    0x42, 0x4D, 0, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,
    // BITMAPINFOHEADER: biSize, biWidth, biHeight, biPlanes, biBitCount
    40, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 24, 0,
    // biCompression (BI_RGB), biSizeImage, biXPelsPerMeter, biYPelsPerMeter
    0, 0, 0, 0, 0, 0, 0, 0, 200, 0, 0, 0, 200, 0, 0, 0,
    // biClrUsed, biClrImportant
    0, 0, 0, 0, 0, 0, 0, 0,
};

inline void PutLe32(uint8_t* p, uint32_t value) {
  p[0] = static_cast<uint8_t>(value);
  p[1] = static_cast<uint8_t>(value >> 8);
  p[2] = static_cast<uint8_t>(value >> 16);
  p[3] = static_cast<uint8_t>(value >> 24);
}

// The output's geometry and the chroma source rows it filters.
struct OutputLayout {
  uint16_t width = 0;
  uint16_t height = 0;
  int cw = 0;               // chroma samples per source row (4:2:0 and 4:2:2)
  int chromaRows = 0;       // source rows of the vertical pass (4:2:0)
  bool interlaced = false;  // 4:2:0 filtered per field
};

// Lays out the bitmap of a `hs` x `vs` picture over chroma stores of `chromaWidth` x `chromaHeight`
// samples. Returns kOk, kInvalid when the stores are too small, kUnsupported for a reserved format.
StatusCode LayOutput(uint16_t hs, uint16_t vs, uint8_t chromaFormat, int chromaWidth, int chromaHeight,
                     uint8_t progressiveFrame, OutputLayout& layout) {
  if (chromaFormat == kChroma444) {
    // 4:4:4: no filtering, odd sizes are kept.
    if (hs > chromaWidth || vs > chromaHeight) return kInvalid;
    layout.width = hs;
    layout.height = vs;
    return kOk;
  }
  if (chromaFormat != kChroma420 && chromaFormat != kChroma422) return kUnsupported;  // chroma_format 0 is reserved
  layout.cw = hs >> 1;
  if (layout.cw > chromaWidth || (chromaFormat == kChroma420 ? vs >> 1 : vs) > chromaHeight) return kInvalid;
  layout.width = static_cast<uint16_t>(2 * layout.cw);
  layout.height = vs;
  if (chromaFormat == kChroma420) {
    // 4:2:0: vertical 1:2 first. An interlaced frame is filtered per field, which needs an even
    // number of chroma rows; a trailing odd row is dropped.
    layout.chromaRows = vs >> 1;
    layout.interlaced = progressiveFrame == 0;
    if (layout.interlaced) layout.chromaRows &= ~1;
    layout.height = static_cast<uint16_t>(2 * layout.chromaRows);
  }
  return kOk;
}

// Row buffers, per chroma plane: two source rows with their edge padding (the two rows of a
// progressive 4:2:0 pair), one up-sampled row.
size_t PaddedRowBytes(int cw) { return static_cast<size_t>(cw) + 2 * kHorizontalPad; }
size_t ChromaScratchBytes(int cw) { return 4 * PaddedRowBytes(cw) + 4 * static_cast<size_t>(cw); }

// The headers of a bitmap of `width` x `height` pixels with `imageSize` bytes of rows: the file
// header (when `fileHeader` is not null) and the info header at `dib`.
void WriteDibHeaders(uint8_t* fileHeader, uint8_t* dib, uint16_t width, uint16_t height, uint32_t imageSize) {
  if (fileHeader != nullptr) std::memcpy(fileHeader, dibHeaderTemplate, kFileHeaderBytes);
  std::memcpy(dib, dibHeaderTemplate + kFileHeaderBytes, kInfoHeaderBytes);
  if (fileHeader != nullptr) PutLe32(fileHeader + kOffsetFileSize, kDibHeaderBytes + imageSize);
  PutLe32(dib + kOffsetWidth - kFileHeaderBytes, width);
  PutLe32(dib + kOffsetHeight - kFileHeaderBytes, height);
  PutLe32(dib + kOffsetImageSize - kFileHeaderBytes, imageSize);
}

// The chroma of each output row at full width, filtered from the stores just before the row is
// converted (4:2:0 and 4:2:2; 4:4:4 reads the stores directly).
struct ChromaUpsampler {
  const OutputKernels& kernels;
  HorizontalRowFn horizontal;
  const OutputLayout& layout;
  uint8_t chromaFormat;
  const uint8_t* const* planes;  // Y, Cb, Cr stores
  int chromaWidth;         // their chroma stride
  uint8_t* padded[2][2] = {};  // [plane][row parity]
  uint8_t* full[2] = {};

  void Bind(uint8_t* scratch) {
    const size_t paddedBytes = PaddedRowBytes(layout.cw);
    for (int c = 0; c < 2; ++c)
      for (int parity = 0; parity < 2; ++parity) padded[c][parity] = scratch + (2 * c + parity) * paddedBytes;
    full[0] = scratch + 4 * paddedBytes;
    full[1] = full[0] + 2 * layout.cw;
  }

  // Fills full[c] with plane 1 + c's chroma of picture row r.
  void Row(int r, int c) {
    const int cw = layout.cw;
    uint8_t* const row = padded[c][r & 1] + kHorizontalPad;
    const uint8_t* const plane = planes[1 + c];
    if (chromaFormat == kChroma420 && !layout.interlaced) {
      // Rows 2j + 1 and 2j filter the same source rows: both are made when the odd one, which
      // comes first (the height is even), is reached.
      if ((r & 1) != 0) {
        const int ahead = (r >> 1) - 3 - kPrefetchPairs;  // pair j reads rows j - 3 .. j + 3
        if (ahead >= 0) PrefetchRow(plane + static_cast<size_t>(ahead) * chromaWidth, cw);
        const uint8_t* sources[7];
        VerticalFramePairSources(plane, chromaWidth, layout.chromaRows, r >> 1, sources);
        kernels.verticalFramePair(sources, padded[c][0] + kHorizontalPad, padded[c][1] + kHorizontalPad, cw);
      }
    } else if (chromaFormat == kChroma420) {
      const uint8_t* sources[6];
      VerticalFilter filter;
      VerticalRowSources(plane, chromaWidth, layout.chromaRows, layout.interlaced, r, sources, &filter);
      kernels.vertical[filter](sources, row, cw);
    } else {
      std::memcpy(row, plane + static_cast<size_t>(r) * chromaWidth, static_cast<size_t>(cw));
    }
    PadChromaRow(padded[c][r & 1], cw);
    horizontal(row, full[c], cw);
  }
};

}  // namespace

int32_t EnsureScratch(OutputScratch& scratch, int index, uint32_t size, StatusCode& status) {
  if (index < 0 || index >= 3) {
    status = kInvalid;
    return 0;
  }
  if (static_cast<uint32_t>(scratch.scratchSize[index]) >= size) return 1;
  scratch.scratchBlocks[index] = NewArray<uint8_t>(size);
  scratch.scratchPlane[index] = scratch.scratchBlocks[index].get();
  if (scratch.scratchPlane[index] == nullptr) {
    scratch.scratchSize[index] = 0;
    status = kNoMemory;
    return 0;
  }
  // Kept as the unsigned size's bit pattern; every comparison is unsigned.
  scratch.scratchSize[index] = static_cast<int32_t>(size);
  return 1;
}

int32_t WriteDib(const DecodedPictureView& picture, OutputScratch& scratch, uint8_t* buffer, uint16_t* width,
                 uint16_t* height, uint8_t formatCode, StatusCode& status) {
  if (formatCode != kFormatDibWithHeaders) {
    status = kInvalid;
    return 0;
  }
  return ConvertToDib(picture, scratch, buffer, width, height, status);
}

int32_t ConvertToDib(const DecodedPictureView& picture, OutputScratch& scratch, uint8_t* buffer, uint16_t* width,
                     uint16_t* height, StatusCode& status) {
  const int32_t written =
      ConvertPicture(picture, scratch, buffer, buffer + kFileHeaderBytes, width, height, kMatrixAsSignalled, status);
  return written == 0 ? 0 : kFileHeaderBytes + written;
}

void BitmapSize(const DecodedPictureView& picture, uint16_t* width, uint16_t* height) {
  OutputLayout layout;
  const bool laidOut = LayOutput(picture.horizontalSize, picture.verticalSize, picture.chromaFormat,
                                 picture.chromaWidth, picture.chromaHeight, picture.progressiveFrame, layout) == kOk;
  *width = laidOut ? layout.width : 0;
  *height = laidOut ? layout.height : 0;
}

int32_t ConvertPicture(const DecodedPictureView& picture, OutputScratch& scratch, uint8_t* fileHeader, uint8_t* dib,
                       uint16_t* width, uint16_t* height, uint8_t matrixWhenUnsignalled, StatusCode& status) {
  const uint16_t hs = picture.horizontalSize;
  const uint16_t vs = picture.verticalSize;
  const uint8_t chromaFormat = picture.chromaFormat;
  const uint8_t* const* planes = picture.plane;
  if (planes[0] == nullptr || planes[1] == nullptr || planes[2] == nullptr || hs > picture.lumaWidth ||
      vs > picture.lumaHeight) {
    status = kInvalid;  // no picture store: WriteDib before AllocateFrames
    return 0;
  }
  const int chromaWidth = picture.chromaWidth;
  OutputLayout layout;
  const StatusCode laidOut =
      LayOutput(hs, vs, chromaFormat, chromaWidth, picture.chromaHeight, picture.progressiveFrame, layout);
  if (laidOut != kOk) {
    status = laidOut;
    return 0;
  }
  if (chromaFormat != kChroma444 &&
      !EnsureScratch(scratch, 0, static_cast<uint32_t>(ChromaScratchBytes(layout.cw)), status))
    return 0;
  if (width != nullptr) *width = layout.width;
  if (height != nullptr) *height = layout.height;

  // Row stride: 3 bytes per pixel rounded up to a multiple of 4. hs and vs are 14-bit values, so
  // the image size stays far below 2^31.
  const uint32_t rowStride = (uint32_t{layout.width} * 3 + 3) & ~3u;
  const uint32_t imageSize = rowStride * layout.height;
  WriteDibHeaders(fileHeader, dib, layout.width, layout.height, imageSize);

  // Pixel rows, bottom picture row first, each produced from the stores a few rows at a time:
  // the chroma of picture row r is filtered into the row buffers just before row r is converted.
  const OutputKernels& kernels = ActiveOutputKernels();
  const YuvToRgbCoefficients& matrix =
      YuvToRgbRow(ConversionMatrix(picture.matrixCoefficients, matrixWhenUnsignalled));
  ChromaUpsampler upsampler{kernels, kernels.horizontal[picture.isMpeg2 == 1 ? 1 : 0], layout, chromaFormat, planes,
                            chromaWidth};
  if (chromaFormat != kChroma444) upsampler.Bind(scratch.scratchPlane[0]);
  const size_t pixelBytes = size_t{layout.width} * 3;
  const size_t lumaWidth = picture.lumaWidth;
  uint8_t* out = dib + kInfoHeaderBytes;
  for (int r = layout.height - 1; r >= 0; --r, out += rowStride) {
    const uint8_t* chroma[2] = {upsampler.full[0], upsampler.full[1]};
    if (chromaFormat == kChroma444) {
      chroma[0] = planes[1] + static_cast<size_t>(r) * chromaWidth;
      chroma[1] = planes[2] + static_cast<size_t>(r) * chromaWidth;
    } else if (layout.cw > 0) {
      upsampler.Row(r, 0);
      upsampler.Row(r, 1);
    }
    kernels.bgr(planes[0] + static_cast<size_t>(r) * lumaWidth, chroma[0], chroma[1], out, layout.width, matrix);
    std::memset(out + pixelBytes, 0, rowStride - pixelBytes);
  }
  return static_cast<int32_t>(kInfoHeaderBytes + imageSize);
}


}  // namespace framelift
