// The pixels of a media call's picture (framelift_media.h) as tests copy and compare them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "framelift_media.h"

namespace framelift_test {

// The bytes of the picture's pixels: its rows, and for FRAMELIFT_PIXELS_YUV_PLANES both chroma
// planes after the luma; 0 without pixels.
inline size_t PixelBytes(const FrameliftImage& image) {
  if (image.pixels == nullptr) return 0;
  size_t size = size_t(image.stride) * size_t(image.height);
  if (image.pixel_format == FRAMELIFT_PIXELS_YUV_PLANES)
    size += 2 * size_t(image.chroma_width) * size_t(image.chroma_height);
  return size;
}

// A copy of them; empty without pixels.
inline std::vector<uint8_t> PixelsOf(const FrameliftImage& image) {
  return image.pixels == nullptr ? std::vector<uint8_t>() : std::vector<uint8_t>(image.pixels, image.pixels + PixelBytes(image));
}

}  // namespace framelift_test
