// Binary PPM (P6) output: a text header, then the RGB samples.
#include <cstdio>
#include <cstring>
#include <new>

#include "bmp_layout.h"
#include "image_writers.h"

namespace framelift_cli {

// Allocates the whole file once, then copies the header and the rows behind it without padding,
// swapping BGR samples to RGB; a failed allocation returns false with `error` set.
bool EncodePpm(const RgbView& image, std::vector<uint8_t>& file, std::string& error) {
  char header[64];
  // At most 29 characters, even with two ten-digit sizes, so the header always fits.
  const int length = std::snprintf(header, sizeof header, "P6\n%u %u\n255\n", image.width, image.height);
  const size_t rowBytes = size_t{image.width} * 3;
  try {
    // 640 x 480: 15 header bytes + 1920 * 480 = 921615.
    file.assign(static_cast<size_t>(length) + rowBytes * image.height, 0);
  } catch (const std::bad_alloc&) {
    error = "out of memory";
    return false;
  }
  std::memcpy(file.data(), header, static_cast<size_t>(length));
  uint8_t* out = file.data() + length;
  for (uint32_t y = 0; y < image.height; ++y, out += rowBytes) {
    if (image.bgr) {
      SwapRedAndBlue(image.Row(y), out, image.width);
    } else {
      std::memcpy(out, image.Row(y), rowBytes);
    }
  }
  return true;
}

}  // namespace framelift_cli
