// Names of the stream_type values (ISO/IEC 13818-1 Table 2-34 and its amendments) a transport
// stream may carry instead of MPEG-1/MPEG-2 video, for the message that refuses it.
#pragma once
#include <cstdint>

namespace framelift::media {

struct StreamTypeName {
  uint8_t type;
  const char* name;
  bool video;
};

// stream_type, name, is video
constexpr StreamTypeName kStreamTypeNames[] = {
    {0x01, "MPEG-1 video", true},
    {0x02, "MPEG-2 video", true},
    {0x03, "MPEG-1 audio", false},
    {0x04, "MPEG-2 audio", false},
    {0x0F, "AAC audio", false},
    {0x10, "MPEG-4 Visual", true},
    {0x11, "AAC (LATM) audio", false},
    {0x1B, "H.264", true},
    {0x20, "H.264 (MVC)", true},
    {0x24, "HEVC", true},
    {0x33, "VVC", true},
    {0x42, "AVS", true},
    {0x81, "AC-3 audio", false},
    {0x87, "E-AC-3 audio", false},
    {0xD1, "Dirac", true},
    {0xEA, "VC-1", true},
};

}  // namespace framelift::media
