// The size at which a decoded picture is meant to be shown, from aspect_ratio_information.
#pragma once
#include <cstdint>

namespace framelift::media {

struct AspectInput {
  uint32_t width = 0;   // coded picture size, in samples
  uint32_t height = 0;
  uint8_t aspectRatioInformation = 0;  // 4-bit code of the first sequence header
  bool isMpeg2 = false;                // ISO/IEC 13818-2 syntax (a sequence extension is present)
  uint32_t displayHorizontalSize = 0;  // sequence display extension, 0 when absent
  uint32_t displayVerticalSize = 0;
};

struct PictureSize {
  uint32_t width = 0;
  uint32_t height = 0;
};

// The picture keeps its height and gets the width at which its samples show with their intended
// shape: MPEG-1 by the pel aspect ratio (ISO/IEC 11172-2 2.4.3.2), MPEG-2 by the display aspect
// ratio of the display rectangle (ISO/IEC 13818-2 6.3.3, the sequence display extension's size when
// present, else the coded size). Square samples (code 1), forbidden and reserved codes leave the
// size as it is. The width is rounded to the nearest sample and kept within a quarter and four
// times the coded width, so that a damaged display size cannot ask for an absurd picture.
PictureSize DisplayAspectSize(const AspectInput& input);

}  // namespace framelift::media
