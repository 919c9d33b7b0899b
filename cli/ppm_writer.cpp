// Binary PPM (P6) output: a text header, then the RGB samples.
#include <cstdio>
#include <new>

#include "image_writers.h"

namespace framelift_cli {

bool EncodePpm(const RgbImage& image, std::vector<uint8_t>& file, std::string& error) {
  char header[64];
  const int length = std::snprintf(header, sizeof header, "P6\n%u %u\n255\n", image.width, image.height);
  try {
    file.assign(header, header + length);
    file.insert(file.end(), image.pixels.begin(), image.pixels.end());
  } catch (const std::bad_alloc&) {
    error = "out of memory";
    return false;
  }
  return true;
}

}  // namespace framelift_cli
