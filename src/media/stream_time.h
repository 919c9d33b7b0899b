// The time fields of a video elementary stream: the frame rate of a sequence header and the time
// code of a group of pictures header.
#pragma once
#include <cstdint>

#include "syntax/header_tables.h"

namespace framelift::media {

// frame_rate_code 1..8 (ISO/IEC 13818-2 Table 6-4) in pictures per second; 0 for the others.
inline double FrameRateOfCode(uint8_t code) {
  return code < 16 && frameRateTable[code] > 0 ? frameRateTable[code] : 0;
}

// The time_code of a group of pictures header (6.2.2.6) in seconds: `t` points at the 4 bytes
// after its start code; pictures count 1 / `frameRate` each.
inline double GroupTimeCode(const uint8_t* t, double frameRate) {
  const int hours = (t[0] >> 2) & 0x1F;
  const int minutes = (t[0] & 3) << 4 | t[1] >> 4;
  const int seconds = (t[1] & 7) << 3 | t[2] >> 5;
  const int pictures = (t[2] & 0x1F) << 1 | t[3] >> 7;
  return hours * 3600.0 + minutes * 60.0 + seconds + pictures / frameRate;
}

}  // namespace framelift::media
