// Matroska CodecID values of video tracks (the Matroska codec mappings), with the names used in
// the message that refuses them.
#pragma once

namespace framelift::media {

struct MatroskaCodecName {
  const char* prefix;  // CodecID, or its start
  const char* name;    // nullptr: MPEG-1/MPEG-2 video
};

// CodecID prefix, name (nullptr for MPEG-1/MPEG-2 video)
constexpr MatroskaCodecName kMatroskaCodecNames[] = {
    {"V_MPEG2", nullptr},          {"V_MPEG1", nullptr},
    {"V_MPEG4/ISO/AVC", "H.264"},  {"V_MPEGH/ISO/HEVC", "HEVC"}, {"V_MPEG4/ISO", "MPEG-4 Visual"},
    {"V_MS/VFW/FOURCC", "a VfW codec"}, {"V_VP8", "VP8"}, {"V_VP9", "VP9"}, {"V_AV1", "AV1"},
    {"V_THEORA", "Theora"},        {"V_PRORES", "ProRes"},      {"V_MJPEG", "Motion JPEG"},
    {"V_FFV1", "FFV1"},            {"V_UNCOMPRESSED", "uncompressed video"},
};

}  // namespace framelift::media
