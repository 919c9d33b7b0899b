// 24-bit BMP output: BITMAPFILEHEADER, BITMAPINFOHEADER, bottom-up BGR rows padded to 4 bytes.
#include <new>

#include "image_writers.h"

namespace framelift_cli {

namespace {

constexpr uint32_t kFileHeaderSize = 14;
constexpr uint32_t kInfoHeaderSize = 40;
constexpr uint32_t kPelsPerMetre = 200;  // what the library writes

void PutLe16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

void PutLe32(uint8_t* p, uint32_t v) {
  PutLe16(p, v);
  PutLe16(p + 2, v >> 16);
}

}  // namespace

bool EncodeBmp(const RgbImage& image, std::vector<uint8_t>& file, std::string& error) {
  const uint64_t rowBytes = (uint64_t{image.width} * 3 + 3) & ~uint64_t{3};
  const uint64_t imageBytes = rowBytes * image.height;
  if (imageBytes > 0x7FFFFFFFu - kFileHeaderSize - kInfoHeaderSize) {
    error = "picture too large for a bitmap";
    return false;
  }
  try {
    file.assign(kFileHeaderSize + kInfoHeaderSize + imageBytes, 0);
  } catch (const std::bad_alloc&) {
    error = "out of memory";
    return false;
  }
  uint8_t* h = file.data();
  h[0] = 'B';
  h[1] = 'M';
  PutLe32(h + 2, static_cast<uint32_t>(file.size()));
  PutLe32(h + 10, kFileHeaderSize + kInfoHeaderSize);
  uint8_t* info = h + kFileHeaderSize;
  PutLe32(info, kInfoHeaderSize);
  PutLe32(info + 4, image.width);
  PutLe32(info + 8, image.height);  // positive: rows bottom-up
  PutLe16(info + 12, 1);            // biPlanes
  PutLe16(info + 14, 24);           // biBitCount
  PutLe32(info + 20, static_cast<uint32_t>(imageBytes));
  PutLe32(info + 24, kPelsPerMetre);
  PutLe32(info + 28, kPelsPerMetre);
  uint8_t* rows = info + kInfoHeaderSize;
  for (uint32_t y = 0; y < image.height; ++y) {
    const uint8_t* in = image.Row(image.height - 1 - y);
    uint8_t* out = rows + rowBytes * y;
    for (uint32_t x = 0; x < image.width; ++x) {
      out[3 * x] = in[3 * x + 2];
      out[3 * x + 1] = in[3 * x + 1];
      out[3 * x + 2] = in[3 * x];
    }
  }
  return true;
}

}  // namespace framelift_cli
