// A decoded picture as the tool handles it: 8-bit RGB, rows top to bottom, no padding.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace framelift_cli {

struct RgbImage {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> pixels;  // width * height * 3 bytes: R, G, B

  const uint8_t* Row(uint32_t y) const { return pixels.data() + size_t{y} * width * 3; }
  uint8_t* Row(uint32_t y) { return pixels.data() + size_t{y} * width * 3; }
};

}  // namespace framelift_cli
