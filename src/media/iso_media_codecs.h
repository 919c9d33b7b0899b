// Sample entry formats of ISO base media and QuickTime video tracks: which are MPEG-1/MPEG-2
// video, and the names of the others for the message that refuses them.
#pragma once

namespace framelift::media {

struct SampleEntryName {
  const char* format;  // the sample entry's four characters; a trailing '*' matches any last one
  const char* name;    // nullptr: MPEG-1/MPEG-2 video
};

// format, name (nullptr for MPEG-1/MPEG-2 video)
constexpr SampleEntryName kSampleEntryNames[] = {
    {"mp2v", nullptr}, {"mp1v", nullptr}, {"m2v1", nullptr}, {"m1v1", nullptr}, {"mpeg", nullptr},
    {"hdv*", nullptr}, {"xdv*", nullptr}, {"xd5*", nullptr}, {"xdh*", nullptr}, {"mx3p", nullptr},
    {"mx4p", nullptr}, {"mx5p", nullptr}, {"mx3n", nullptr}, {"mx4n", nullptr}, {"mx5n", nullptr},
    {"AVmp", nullptr},
    {"avc1", "H.264"}, {"avc3", "H.264"}, {"hvc1", "HEVC"}, {"hev1", "HEVC"}, {"av01", "AV1"},
    {"vp08", "VP8"}, {"vp09", "VP9"}, {"jpeg", "JPEG"}, {"mjpa", "Motion JPEG"}, {"mjpb", "Motion JPEG"},
    {"apch", "ProRes"}, {"apcn", "ProRes"}, {"apcs", "ProRes"}, {"apco", "ProRes"}, {"ap4h", "ProRes"},
    {"dvc ", "DV"}, {"dvcp", "DV"}, {"dv5p", "DV"}, {"dv5n", "DV"}, {"s263", "H.263"}, {"h263", "H.263"},
};

}  // namespace framelift::media
