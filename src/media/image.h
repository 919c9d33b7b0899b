// A decoded picture as the tool handles it: 8-bit RGB, rows top to bottom, no padding; and a view
// of rows laid out in other ways (the library's bottom-up BGR bitmap) that the scaler and the
// encoders read without a copy.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace framelift::media {

struct RgbImage {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> pixels;  // width * height * 3 bytes: R, G, B

  const uint8_t* Row(uint32_t y) const { return pixels.data() + size_t{y} * width * 3; }
  uint8_t* Row(uint32_t y) { return pixels.data() + size_t{y} * width * 3; }
};

// Rows of three 8-bit samples per pixel, seen top to bottom.
struct RgbView {
  uint32_t width = 0;
  uint32_t height = 0;
  const uint8_t* top = nullptr;  // the top row
  ptrdiff_t stride = 0;          // bytes from one row to the row below it; negative for bottom-up rows
  bool bgr = false;              // samples in B, G, R order rather than R, G, B

  RgbView() = default;
  RgbView(uint32_t w, uint32_t h, const uint8_t* topRow, ptrdiff_t rowStride, bool blueFirst)
      : width(w), height(h), top(topRow), stride(rowStride), bgr(blueFirst) {}
  // Any RgbImage is a view of itself.
  RgbView(const RgbImage& image)  // NOLINT(google-explicit-constructor)
      : width(image.width), height(image.height), top(image.pixels.data()),
        stride(static_cast<ptrdiff_t>(image.width) * 3) {}

  const uint8_t* Row(uint32_t y) const { return top + stride * static_cast<ptrdiff_t>(y); }
};

}  // namespace framelift::media
