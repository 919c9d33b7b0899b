// 24-bit BMP output: BITMAPFILEHEADER, BITMAPINFOHEADER, bottom-up BGR rows padded to 4 bytes.
#include <cstring>
#include <new>

#include "bmp_layout.h"
#include "image_writers.h"

namespace framelift_cli {

namespace {

constexpr uint32_t kPelsPerMetre = 200;  // what the library writes

}  // namespace

// On false, `error` holds the reason; on success `error` is left as it was. Both checks come
// before `file` is touched, so a rejected picture leaves its old contents in place.
bool EncodeBmp(const FrameliftImage& image, std::vector<uint8_t>& file, std::string& error) {
  if (!IsRgbPicture(image)) {
    error = "not an RGB24 picture";
    return false;
  }
  const uint32_t width = static_cast<uint32_t>(image.width);
  const uint32_t height = static_cast<uint32_t>(image.height);
  const uint64_t rowBytes = RowBytes(width);
  const uint64_t imageBytes = rowBytes * height;
  // Keeps the whole file, headers included, within a signed 32-bit size, so the narrowing casts of
  // the file and image sizes below lose nothing.
  if (imageBytes > 0x7FFFFFFFu - kFileHeaderSize - kInfoHeaderSize) {
    error = "picture too large for a bitmap";
    return false;
  }
  try {
    // The zero fill also supplies what is never written later: biCompression (0, uncompressed),
    // the two palette counts and each row's padding.
    file.assign(kFileHeaderSize + kInfoHeaderSize + imageBytes, 0);
  } catch (const std::bad_alloc&) {
    error = "out of memory";
    return false;
  }
  uint8_t* h = file.data();
  PutFileHeader(h, static_cast<uint32_t>(file.size()));
  uint8_t* info = h + kFileHeaderSize;
  PutLe32(info, kInfoHeaderSize);
  PutLe32(info + 4, width);
  PutLe32(info + 8, height);  // positive: rows bottom-up
  PutLe16(info + 12, 1);            // biPlanes
  PutLe16(info + 14, 24);           // biBitCount
  PutLe32(info + 20, static_cast<uint32_t>(imageBytes));
  PutLe32(info + 24, kPelsPerMetre);
  PutLe32(info + 28, kPelsPerMetre);
  uint8_t* rows = info + kInfoHeaderSize;
  // With a height of 3, file row 0 takes picture row 2 and file row 2 takes picture row 0.
  for (uint32_t y = 0; y < height; ++y) SwapRedAndBlue(RgbRow(image, height - 1 - y), rows + rowBytes * y, width);
  return true;
}

}  // namespace framelift_cli
