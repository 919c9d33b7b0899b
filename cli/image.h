// The picture the encoders read: the media call's FrameliftImage in FRAMELIFT_PIXELS_RGB24, rows
// top to bottom, `stride` bytes apart, three bytes a pixel (R, G, B).
#pragma once
#include <cstddef>
#include <cstdint>

#include "framelift_media.h"

namespace framelift_cli {

// True for RGB24 pixels of a positive size, each row of at least 3 * width bytes.
inline bool IsRgbPicture(const FrameliftImage& image) {
  return image.pixel_format == FRAMELIFT_PIXELS_RGB24 && image.pixels != nullptr && image.width > 0 &&
         image.height > 0 && image.stride / 3 >= image.width;
}

// Row y, top first.
inline const uint8_t* RgbRow(const FrameliftImage& image, uint32_t y) {
  return image.pixels + static_cast<size_t>(image.stride) * y;
}

}  // namespace framelift_cli
