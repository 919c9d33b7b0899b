// Decoding the first picture of a stream at 1/2, 1/4 or 1/8 of its size, when it is intra
// throughout: an I frame picture, or an I field followed by an I field of the other parity. For the
// layer above (a thumbnail that small needs no more samples); not exported.
//
// Every coefficient code is read as a full-size decode reads it, so damaged data gives the same
// faults and statuses; each 8x8 block becomes 4x4, 2x2 or 1x1 samples (decode/dsp/reduced_idct_dsp.h),
// and the output stage (chroma up-sampling, colour matrix, bitmap rows) runs at the reduced size.
#pragma once
#include <cstdint>
#include <memory>

#include "framelift.h"
#include "platform/allocation.h"
#include "output/colour_tables.h"
#include "status.h"

namespace framelift {

// What the picture was.
struct ReducedPictureInfo {
  uint16_t horizontalSize = 0;   // horizontal_size, vertical_size: the full picture's
  uint16_t verticalSize = 0;
  uint8_t aspectRatio = 0;       // aspect_ratio_information
  uint8_t chromaFormat = 0;      // 1 4:2:0, 2 4:2:2, 3 4:4:4
  uint8_t isMpeg2 = 0;
  uint8_t progressiveFrame = 0;  // progressive_frame of the (last) picture
  uint8_t pictureStructure = 0;  // of the first picture: 3 frame, 1 top field, 2 bottom field
  char pictureTypes[3] = {};     // "I" for a frame picture, "II" for a field pair
};

struct ReducedPicture {
  ReducedPictureInfo info;
  // The facts a full-size decode of the stream records once it holds this picture: the sequence
  // header's values, the coded size, the pictures decoded and their letters, the matrix used.
  // Its reason and plane fields stay empty; ok and status are not set.
  FrameliftPlanesResult facts{};
  int32_t factor = 0;  // 2, 4 or 8
  // The macroblocks reconstructed in the picture (both fields of a pair), and those it holds.
  uint32_t macroblocksDecoded = 0;
  uint32_t macroblocksInPicture = 0;
  // The reduced planes, Y, Cb, Cr, rows top to bottom, `planeWidth` samples apart (the coded,
  // macroblock-aligned size divided by the factor; the picture itself is the top-left part).
  std::unique_ptr<uint8_t[]> planes[3];
  uint16_t planeWidth[3] = {};
  uint16_t planeHeight[3] = {};
  // The picture as the library's bitmaps are (a BITMAPINFOHEADER, then bottom-up B, G, R rows
  // padded to 4 bytes), `dibSize` bytes: width x height pixels.
  PageBlock dib;
  int32_t dibSize = 0;
  uint16_t width = 0;
  uint16_t height = 0;
  // The size of the bitmap a full-size decode gives (width x factor may differ from it by a few
  // samples: the reduced planes cover the picture rounded up to the factor).
  uint16_t fullWidth = 0;
  uint16_t fullHeight = 0;
};

// Decodes the first picture of the elementary stream (`length` bytes at `stream`, no cancel-flag
// prefix) at 1/factor of its size into `picture`. Returns kOk; kUnsupported (-9) when the picture
// is not intra throughout (a P, B or D picture, an I field followed by a P field, or a lone field:
// the caller decodes it at full size), kInvalid (-3) for a factor other than 2, 4 or 8, a null
// stream or a negative length; otherwise
// the status a full-size decode of the picture reports (opening, allocation, decoding, output).
// `matrixWhenUnsignalled` stands for matrix_coefficients 0 as in DecodeForMedia (media_decode.h);
// kMatrixAsSignalled keeps code 0's row, as the bitmap calls do.
StatusCode DecodeReducedIntra(const uint8_t* stream, int32_t length, int32_t factor, ReducedPicture& picture,
                              uint8_t matrixWhenUnsignalled = kMatrixAsSignalled) noexcept;

}  // namespace framelift
