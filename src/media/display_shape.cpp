// Display aspect ratio of MPEG-1 and MPEG-2 pictures, in integer arithmetic.
#include "media/display_shape.h"

#include <algorithm>

namespace framelift::media {

namespace {

// ISO/IEC 11172-2 2.4.3.2, pel_aspect_ratio: height / width of a pel, times 10000 (0: forbidden or
// reserved).
// code:                              0      1     2     3     4     5     6     7     8     9     10     11     12     13     14  15
constexpr uint32_t kPelAspect[16] = {0, 10000, 6735, 7031, 7615, 8055, 8437, 8935, 9157, 9815, 10255, 10695, 10950, 11575, 12015, 0};

struct DisplayRatio {
  uint32_t width;   // display aspect ratio as width : height
  uint32_t height;
};

// ISO/IEC 13818-2 Table 6-3, aspect_ratio_information: display aspect ratio (0: square samples,
// forbidden or reserved). The table writes it as height / width: 3/4, 9/16, 1/2.21.
// code:                                   0       1       2       3            4
constexpr DisplayRatio kDisplayAspect[5] = {{0, 0}, {0, 0}, {4, 3}, {16, 9}, {221, 100}};

uint32_t RoundedQuotient(uint64_t numerator, uint64_t denominator) {
  return static_cast<uint32_t>(std::min<uint64_t>((numerator + denominator / 2) / denominator, UINT32_MAX));
}

}  // namespace

PictureSize DisplayAspectSize(const AspectInput& input) {
  PictureSize size{input.width, input.height};
  // Picture sizes are 14-bit in the stream; larger values are not a picture of this library.
  if (input.width == 0 || input.height == 0 || input.width > 0xFFFF || input.height > 0xFFFF ||
      input.aspectRatioInformation > 15)
    return size;
  uint32_t width = input.width;
  if (!input.isMpeg2) {
    const uint32_t pel = kPelAspect[input.aspectRatioInformation];
    if (pel == 0) return size;
    width = RoundedQuotient(uint64_t{input.width} * 10000, pel);
  } else {
    if (input.aspectRatioInformation >= 5) return size;
    const DisplayRatio ratio = kDisplayAspect[input.aspectRatioInformation];
    if (ratio.width == 0) return size;
    // The display aspect ratio applies to the display rectangle; the coded picture has the same
    // sample aspect ratio: SAR = DAR * rectWidth / rectHeight (heights over widths).
    uint64_t rectWidth = input.width;
    uint64_t rectHeight = input.height;
    if (input.displayHorizontalSize != 0 && input.displayVerticalSize != 0) {
      rectWidth = input.displayHorizontalSize;
      rectHeight = input.displayVerticalSize;
    }
    width = RoundedQuotient(uint64_t{input.width} * rectHeight * ratio.width, rectWidth * ratio.height);
  }
  const uint32_t lowest = std::max<uint32_t>(1, input.width / 4);
  const uint64_t highest = uint64_t{input.width} * 4;
  size.width = static_cast<uint32_t>(std::clamp<uint64_t>(width, lowest, highest));
  return size;
}

}  // namespace framelift::media
