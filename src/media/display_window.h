// The part of a decoded picture that a container says is shown: MXF's display rectangle (SMPTE
// 377-1, the generic picture essence descriptor), which for D-10 (SMPTE 356M) leaves out the 32
// lines of vertical blanking above the 576 lines of the picture.
#pragma once
#include <cstdint>

namespace framelift::media {

struct DisplayWindow {
  uint32_t x = 0, y = 0, width = 0, height = 0;  // in luma samples of the decoded picture

  // No window: the whole picture is shown.
  bool Whole() const { return width == 0 || height == 0; }
};

}  // namespace framelift::media
