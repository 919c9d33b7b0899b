// PNG output through libpng's simplified write interface (8-bit RGB, no setjmp on our side).
#include <png.h>

#include <new>

#include "image_writers.h"

namespace framelift_cli {

bool EncodePng(const RgbImage& image, std::vector<uint8_t>& file, std::string& error) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = image.width;
  png.height = image.height;
  png.format = PNG_FORMAT_RGB;
  const png_int_32 stride = static_cast<png_int_32>(image.width * 3);
  png_alloc_size_t size = 0;
  // The first call only measures.
  if (!png_image_write_to_memory(&png, nullptr, &size, 0, image.pixels.data(), stride, nullptr)) {
    error = std::string("PNG encoding failed: ") + png.message;
    png_image_free(&png);
    return false;
  }
  try {
    file.resize(size);
  } catch (const std::bad_alloc&) {
    error = "out of memory";
    return false;
  }
  if (!png_image_write_to_memory(&png, file.data(), &size, 0, image.pixels.data(), stride, nullptr)) {
    error = std::string("PNG encoding failed: ") + png.message;
    png_image_free(&png);
    return false;
  }
  file.resize(size);
  return true;
}

}  // namespace framelift_cli
