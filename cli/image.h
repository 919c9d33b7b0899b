// A picture as the encoders read it: rows of three 8-bit samples per pixel, seen top to bottom,
// laid out as the media call returns them (RGB24) or in another way (bottom-up BGR bitmaps).
#pragma once
#include <cstddef>
#include <cstdint>

namespace framelift_cli {

struct RgbView {
  uint32_t width = 0;
  uint32_t height = 0;
  const uint8_t* top = nullptr;  // the top row
  ptrdiff_t stride = 0;          // bytes from one row to the row below it; negative for bottom-up rows
  bool bgr = false;              // samples in B, G, R order rather than R, G, B

  RgbView() = default;
  RgbView(uint32_t w, uint32_t h, const uint8_t* topRow, ptrdiff_t rowStride, bool blueFirst)
      : width(w), height(h), top(topRow), stride(rowStride), bgr(blueFirst) {}

  const uint8_t* Row(uint32_t y) const { return top + stride * static_cast<ptrdiff_t>(y); }
};

}  // namespace framelift_cli
