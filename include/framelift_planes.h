// framelift C++ interface: the planes call of framelift.h (FrameliftPlanes) with the result in
// standard containers. The same decode as FrameliftEx, giving the last decoded picture's Y, Cb and
// Cr planes (8 bits per sample, cropped to the coded picture size) instead of a bitmap. The input is
// the stream alone, without the pointer prefix of the C interface. Like the C interface, calls may
// overlap. Everything here is inline: the library exports C functions only.
#ifndef FRAMELIFT_PLANES_H
#define FRAMELIFT_PLANES_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "framelift.h"

namespace framelift {

struct DecodedPicture {
  bool ok = false;          // true when a picture was produced
  std::string reason;       // why not, when ok is false (one line, no trailing period)
  int32_t status = 0;       // the library's status code behind `reason` (1 when ok)

  // Header values of the first sequence header (0 where the stream could not be opened).
  uint16_t width = 0;                    // horizontal_size
  uint16_t height = 0;                   // vertical_size
  uint8_t chromaFormat = 0;              // 1 4:2:0, 2 4:2:2, 3 4:4:4
  uint8_t aspectRatioInformation = 0;    // 4-bit code of the sequence header
  uint8_t frameRateCode = 0;
  uint8_t matrixCoefficients = 0;        // as used for colour conversion
  uint8_t isMpeg2 = 0;                   // 1 when a sequence extension is present
  uint8_t progressiveSequence = 0;
  uint16_t displayHorizontalSize = 0;    // sequence display extension, 0 when absent
  uint16_t displayVerticalSize = 0;
  uint32_t bitRate = 0;                  // units of 400 bit/s

  int32_t picturesDecoded = 0;
  std::string pictureTypes;              // one letter per decoded picture, bitstream order

  // Planes of the returned picture, rows top to bottom, stride = plane width.
  uint16_t chromaWidth = 0;   // ceil(width / 2) for 4:2:0 and 4:2:2, width for 4:4:4
  uint16_t chromaHeight = 0;  // ceil(height / 2) for 4:2:0, height otherwise
  std::vector<uint8_t> y, cb, cr;
};

// Decodes `stream` (`length` bytes of video) as FrameliftEx does. `cancelFlag` may be null.
// Throws std::bad_alloc only if the containers cannot be allocated.
inline DecodedPicture DecodeLastPicture(const uint8_t* stream, size_t length,
                                        const volatile int32_t* cancelFlag = nullptr) {
  FrameliftPlanesResult result;
  // Lengths the C call cannot take are passed as one it refuses with its own reason.
  const uint32_t cLength = length > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(length);
  FrameliftPlanes(stream, cLength, cancelFlag, nullptr, &result);
  struct Release {
    FrameliftPlanesResult* result;
    ~Release() { FrameliftFreePlanes(result); }
  } release{&result};

  DecodedPicture picture;
  picture.ok = result.ok != 0;
  picture.reason = result.reason;
  picture.status = result.status;
  picture.width = result.width;
  picture.height = result.height;
  picture.chromaFormat = result.chromaFormat;
  picture.aspectRatioInformation = result.aspectRatioInformation;
  picture.frameRateCode = result.frameRateCode;
  picture.matrixCoefficients = result.matrixCoefficients;
  picture.isMpeg2 = result.isMpeg2;
  picture.progressiveSequence = result.progressiveSequence;
  picture.displayHorizontalSize = result.displayHorizontalSize;
  picture.displayVerticalSize = result.displayVerticalSize;
  picture.bitRate = result.bitRate;
  picture.picturesDecoded = result.picturesDecoded;
  picture.pictureTypes = result.pictureTypes;
  picture.chromaWidth = result.chromaWidth;
  picture.chromaHeight = result.chromaHeight;
  if (picture.ok) {
    const size_t lumaBytes = size_t{result.width} * result.height;
    const size_t chromaBytes = size_t{result.chromaWidth} * result.chromaHeight;
    picture.y.assign(result.plane[0], result.plane[0] + lumaBytes);
    picture.cb.assign(result.plane[1], result.plane[1] + chromaBytes);
    picture.cr.assign(result.plane[2], result.plane[2] + chromaBytes);
  }
  return picture;
}

}  // namespace framelift

#endif  // FRAMELIFT_PLANES_H
