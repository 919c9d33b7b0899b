// The pixels of a media call's picture (framelift_media.h) as tests copy and compare them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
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

// A media call's picture as tests read it: the status, the image's fields (freed: pixels null) and
// a copy of its pixels.
struct TakenPicture {
  int32_t status = 0;
  FrameliftImage image{};
  std::vector<uint8_t> pixels;
  // The first width x height bytes: the Y plane with FRAMELIFT_PIXELS_YUV_PLANES.
  std::vector<uint8_t> Luma() const {
    const size_t luma = size_t(image.width) * size_t(image.height);
    return pixels.size() < luma ? std::vector<uint8_t>() : std::vector<uint8_t>(pixels.begin(), pixels.begin() + luma);
  }
};

// The picture of the media call on `path`, or through `reader` when it is not null.
inline TakenPicture TakePicture(const std::string& path, const FrameliftMediaOptions& options,
                                const FrameliftReader* reader = nullptr) {
  TakenPicture taken;
  taken.image.struct_size = sizeof taken.image;
  taken.status = reader != nullptr ? FrameliftMediaPicture(reader, &options, &taken.image)
                                   : FrameliftMediaPictureFromPath(path.c_str(), &options, &taken.image);
  taken.pixels = PixelsOf(taken.image);
  FrameliftImageFree(&taken.image);
  return taken;
}

}  // namespace framelift_test
