// The bitmap writer: picks the finished picture's store, up-samples its chroma to 4:4:4 and writes
// a 24-bit bottom-up DIB with its BITMAPFILEHEADER and BITMAPINFOHEADER.
#include <cstddef>
#include <cstring>
#include <new>

#include "decode/picture_decoder.h"
#include "output/colour_convert.h"
#include "output/colour_tables.h"
#include "syntax/video_headers.h"

namespace framelift {

namespace {

constexpr uint8_t kFormatDibWithHeaders = 5;  // the only format WriteDib produces
constexpr int kDibHeaderBytes = 54;           // BITMAPFILEHEADER (14) + BITMAPINFOHEADER (40)
constexpr uint8_t kBPicture = 3;

// Byte offsets of the fields filled in per picture; everything else is dibHeaderTemplate.
constexpr int kOffsetFileSize = 2;
constexpr int kOffsetWidth = 18;
constexpr int kOffsetHeight = 22;
constexpr int kOffsetImageSize = 34;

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

}  // namespace

uint8_t* CPictureDecoder::OutputPlane(int index) {
  if (index < 0 || index >= 3) {
    status = kInvalid;
    return nullptr;
  }
  const bool bPicture = headers[0] != nullptr && headers[0]->picture_coding_type == kBPicture;
  return bPicture ? auxFrame[index] : newRef[index];
}

int32_t CPictureDecoder::EnsureScratch(int index, uint32_t size) {
  if (index < 0 || index >= 3) {
    status = kInvalid;
    return 0;
  }
  if (static_cast<uint32_t>(scratchSize[index]) >= size) return 1;
  delete[] scratchPlane[index];
  scratchPlane[index] = new (std::nothrow) uint8_t[size];
  if (scratchPlane[index] == nullptr) {
    scratchSize[index] = 0;
    status = kNoMemory;
    return 0;
  }
  // Kept as the unsigned size's bit pattern; every comparison is unsigned.
  scratchSize[index] = static_cast<int32_t>(size);
  return 1;
}

int32_t CPictureDecoder::WriteDib(uint8_t* buffer, uint16_t* width, uint16_t* height,
                                  uint8_t formatCode) {
  if (formatCode != kFormatDibWithHeaders) {
    status = kInvalid;
    return 0;
  }
  uint8_t* const planes[3] = {OutputPlane(0), OutputPlane(1), OutputPlane(2)};
  return ConvertToDib(buffer, width, height, planes);
}

int32_t CPictureDecoder::ConvertToDib(uint8_t* buffer, uint16_t* width, uint16_t* height,
                                      uint8_t* const planes[3]) {
  // The geometry the stores were allocated for: a later sequence header with other sizes must not
  // make this read beyond the stores or write beyond the caller's buffer, both sized from the first.
  const uint16_t hs = codedHorizontalSize;
  const uint16_t vs = codedVerticalSize;
  const uint8_t chromaFormat = codedChromaFormat;
  if (headers[0] == nullptr || planes[0] == nullptr || planes[1] == nullptr ||
      planes[2] == nullptr || hs > lumaWidth || vs > lumaHeight) {
    status = kInvalid;  // no picture store: WriteDib before AllocateFrames
    return 0;
  }
  const VideoHeaders& h = *headers[0];
  const uint32_t scratchBytes = uint32_t{hs} * vs;

  uint16_t outWidth = 0;
  uint16_t outHeight = 0;
  const uint8_t* cb = planes[1];
  const uint8_t* cr = planes[2];
  size_t chromaStride = chromaWidth;

  if (chromaFormat == 3) {
    // 4:4:4: no filtering, odd sizes are kept.
    if (hs > chromaWidth || vs > chromaHeight) {
      status = kInvalid;
      return 0;
    }
    outWidth = hs;
    outHeight = vs;
  } else if (chromaFormat == 1 || chromaFormat == 2) {
    const uint16_t cw = static_cast<uint16_t>(hs >> 1);
    uint16_t rows = vs;
    if (cw > chromaWidth || (chromaFormat == 1 ? vs >> 1 : vs) > chromaHeight) {
      status = kInvalid;
      return 0;
    }
    const int scratchCount = chromaFormat == 1 ? 3 : 2;
    for (int i = 0; i < scratchCount; ++i) {
      if (!EnsureScratch(i, scratchBytes)) return 0;
    }
    const uint8_t* cbSource = planes[1];
    const uint8_t* crSource = planes[2];
    int32_t sourceStride = chromaWidth;
    if (chromaFormat == 1) {
      // 4:2:0: vertical 1:2 first. An interlaced frame is filtered per field, which needs an even
      // number of chroma rows; a trailing odd row is dropped.
      uint16_t ch = static_cast<uint16_t>(vs >> 1);
      int code = 4;
      if (h.progressive_frame == 0) {
        ch = static_cast<uint16_t>(ch & ~1u);
        code = 5;
      }
      UpsampleVertical(planes[1], cw, ch, chromaWidth, scratchPlane[1], code);
      UpsampleVertical(planes[2], cw, ch, chromaWidth, scratchPlane[2], code);
      rows = static_cast<uint16_t>(2 * ch);
      cbSource = scratchPlane[1];
      crSource = scratchPlane[2];
      sourceStride = cw;
    }
    // Horizontal 1:2. Cr overwrites the vertically filtered Cb in scratchPlane[1], which the Cb
    // pass has already consumed.
    const int code = isMpeg2[0] == 1 ? 3 : 2;
    UpsampleHorizontal(cbSource, cw, rows, sourceStride, scratchPlane[0], code);
    UpsampleHorizontal(crSource, cw, rows, sourceStride, scratchPlane[1], code);
    outWidth = static_cast<uint16_t>(2 * cw);
    outHeight = rows;
    cb = scratchPlane[0];
    cr = scratchPlane[1];
    chromaStride = outWidth;
  } else {
    status = kUnsupported;  // chroma_format 0 is reserved
    return 0;
  }

  if (width != nullptr) *width = outWidth;
  if (height != nullptr) *height = outHeight;

  // Row stride: 3 bytes per pixel rounded up to a multiple of 4. hs and vs are 14-bit values, so
  // the image size stays far below 2^31.
  const uint32_t rowStride = (uint32_t{outWidth} * 3 + 3) & ~3u;
  const uint32_t imageSize = rowStride * outHeight;
  std::memcpy(buffer, dibHeaderTemplate, kDibHeaderBytes);
  PutLe32(buffer + kOffsetFileSize, kDibHeaderBytes + imageSize);
  PutLe32(buffer + kOffsetWidth, outWidth);
  PutLe32(buffer + kOffsetHeight, outHeight);
  PutLe32(buffer + kOffsetImageSize, imageSize);

  const YuvPlanes yuv = {planes[0], cb, cr, lumaWidth, chromaStride};
  WriteBgrRows(buffer + kDibHeaderBytes, yuv, outWidth, outHeight, rowStride,
               YuvToRgbRow(h.matrix_coefficients), pixelClip);
  return static_cast<int32_t>(kDibHeaderBytes + imageSize);
}

}  // namespace framelift
