// The last picture of a stream, as the library's C interface returns it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "image.h"

namespace framelift_cli {

struct LibraryPicture {
  bool ok = false;
  std::string reason;            // why there is no picture, when ok is false
  std::shared_ptr<void> block;   // the library's block, locked; unlocked and freed with the last copy
  const uint8_t* dib = nullptr;  // in the block: BITMAPINFOHEADER and pixel rows
  size_t dibSize = 0;            // header and rows, without the block's spare bytes
  uint32_t width = 0;
  uint32_t height = 0;
  int16_t aspectRatioInformation = -1;  // -1 when the stream could not be opened

  // The bitmap's bottom-up BGR rows, seen top to bottom.
  RgbView View() const;
};

// Calls FrameliftEx on `size` bytes of stream (fewer than 2^31). On a null result asks the C++
// interface for the reason. The block is checked against its GlobalSize before it is read, and is
// kept rather than copied.
LibraryPicture DecodeWithLibrary(const uint8_t* stream, size_t size);

}  // namespace framelift_cli
