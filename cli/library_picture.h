// The last picture of a stream, as the library's C interface returns it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "image.h"

namespace framelift_cli {

struct LibraryPicture {
  bool ok = false;
  std::string reason;            // why there is no picture, when ok is false
  std::vector<uint8_t> dib;      // BITMAPINFOHEADER and pixel rows, without the spare bytes
  uint32_t width = 0;
  uint32_t height = 0;
  int16_t aspectRatioInformation = -1;  // -1 when the stream could not be opened
};

// Calls FrameliftEx on `size` bytes of stream (fewer than 2^31). On a null result asks the C++
// interface for the reason. The block is checked against its GlobalSize before it is read.
LibraryPicture DecodeWithLibrary(const uint8_t* stream, size_t size);

// The bitmap's bottom-up BGR rows as a top-down RGB picture. Returns false when memory runs out.
bool BitmapToRgb(const LibraryPicture& picture, RgbImage& image);

}  // namespace framelift_cli
