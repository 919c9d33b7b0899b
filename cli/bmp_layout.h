// The byte layout of 24-bit bitmaps as the library writes them and the tool reads and writes them.
#pragma once
#include <cstddef>
#include <cstdint>

namespace framelift_cli {

constexpr uint32_t kFileHeaderSize = 14;  // BITMAPFILEHEADER
constexpr uint32_t kInfoHeaderSize = 40;  // BITMAPINFOHEADER

// Bytes of one row: three per pixel, padded to a multiple of four.
inline uint64_t RowBytes(uint32_t width) { return (uint64_t{width} * 3 + 3) & ~uint64_t{3}; }

inline void PutLe16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

inline void PutLe32(uint8_t* p, uint32_t v) {
  PutLe16(p, v);
  PutLe16(p + 2, v >> 16);
}

// A BITMAPFILEHEADER for a file of fileSize bytes whose rows follow both headers; p holds
// kFileHeaderSize bytes whose reserved fields are already zero.
inline void PutFileHeader(uint8_t* p, uint32_t fileSize) {
  p[0] = 'B';
  p[1] = 'M';
  PutLe32(p + 2, fileSize);
  PutLe32(p + 10, kFileHeaderSize + kInfoHeaderSize);
}

// One row of width pixels with the first and third byte of each swapped: RGB to BGR and back.
inline void SwapRedAndBlue(const uint8_t* in, uint8_t* out, uint32_t width) {
  for (uint32_t x = 0; x < width; ++x) {
    out[3 * x] = in[3 * x + 2];
    out[3 * x + 1] = in[3 * x + 1];
    out[3 * x + 2] = in[3 * x];
  }
}

}  // namespace framelift_cli
