// 24-bit BMP output: BITMAPFILEHEADER, BITMAPINFOHEADER, bottom-up BGR rows padded to 4 bytes.
#include <cstring>
#include <new>

#include "bmp_layout.h"
#include "image_writers.h"

namespace framelift_cli {

namespace {

constexpr uint32_t kPelsPerMetre = 200;  // what the library writes

}  // namespace

// Builds the whole file in memory; on failure it returns false with error set. A 5-pixel row takes
// 15 bytes padded to 16, so 5 x 2 pixels make 32 image bytes and an 86-byte file.
bool EncodeBmp(const RgbView& image, std::vector<uint8_t>& file, std::string& error) {
  const uint64_t rowBytes = RowBytes(image.width);
  const uint64_t imageBytes = rowBytes * image.height;
  // Keeps the total, headers included, within a signed 32-bit size, so the casts to uint32_t below
  // lose nothing.
  if (imageBytes > 0x7FFFFFFFu - kFileHeaderSize - kInfoHeaderSize) {
    error = "picture too large for a bitmap";
    return false;
  }
  try {
    // The zero fill supplies the row padding and the header fields that are not set below, among
    // them the reserved ones and the compression (0, uncompressed).
    file.assign(kFileHeaderSize + kInfoHeaderSize + imageBytes, 0);
  } catch (const std::bad_alloc&) {
    error = "out of memory";
    return false;
  }
  uint8_t* h = file.data();
  PutFileHeader(h, static_cast<uint32_t>(file.size()));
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
    // File row 0 is the bottom picture row: with height 1080, y = 0 reads row 1079.
    const uint8_t* in = image.Row(image.height - 1 - y);
    if (image.bgr) {
      std::memcpy(rows + rowBytes * y, in, size_t{image.width} * 3);
    } else {
      SwapRedAndBlue(in, rows + rowBytes * y, image.width);
    }
  }
  return true;
}

}  // namespace framelift_cli
