// framelift C++ interface: the same decode as FrameliftEx, giving the last decoded picture's
// Y, Cb and Cr planes (8 bits per sample, cropped to the coded picture size) instead of a bitmap.
// The input is the stream alone, without the pointer prefix of the C interface. Like the C
// interface, calls must not overlap.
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
FRAMELIFT_API DecodedPicture DecodeLastPicture(const uint8_t* stream, size_t length,
                                               const volatile int32_t* cancelFlag = nullptr);

}  // namespace framelift

#endif  // FRAMELIFT_PLANES_H
