// Binary PPM (P6) output: a text header, then the RGB samples.
#include <cstdio>
#include <cstring>
#include <new>

#include "image_writers.h"

namespace framelift_cli {

// Builds the whole file in memory: the size is worked out first, the buffer allocated once, then
// filled. A 640 by 480 picture takes 15 header bytes and 921600 sample bytes.
bool EncodePpm(const FrameliftImage& image, std::vector<uint8_t>& file, std::string& error) {
  if (!IsRgbPicture(image)) {
    error = "not an RGB24 picture";
    return false;
  }
  const uint32_t width = static_cast<uint32_t>(image.width);
  const uint32_t height = static_cast<uint32_t>(image.height);
  char header[64];
  const int length = std::snprintf(header, sizeof header, "P6\n%u %u\n255\n", width, height);
  const size_t rowBytes = size_t{width} * 3;
  try {
    file.assign(static_cast<size_t>(length) + rowBytes * height, 0);
  } catch (const std::bad_alloc&) {
    error = "out of memory";
    return false;
  }
  std::memcpy(file.data(), header, static_cast<size_t>(length));
  uint8_t* out = file.data() + length;
  // Rows are fetched one at a time through RgbRow and land back to back, with no padding between
  // them.
  for (uint32_t y = 0; y < height; ++y, out += rowBytes) std::memcpy(out, RgbRow(image, y), rowBytes);
  return true;
}

}  // namespace framelift_cli
