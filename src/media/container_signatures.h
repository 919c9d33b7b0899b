// File signatures of containers and file types that do not hold MPEG-1/MPEG-2 video framelift
// reads, so that they are named when refused.
#pragma once
#include <cstddef>
#include <cstdint>

namespace framelift::media {

struct Signature {
  size_t offset;        // where the bytes are
  const char* bytes;    // the bytes (a string literal; `length` of them)
  size_t length;
  const char* name;     // what the file is
};

// offset, bytes, length, name
constexpr Signature kOtherSignatures[] = {
    {0, "OggS", 4, "an Ogg file"},
    {0, "FLV\x01", 4, "a Flash video (FLV) file"},
    {0, "\x30\x26\xB2\x75\x8E\x66\xCF\x11", 8, "an ASF/WMV file"},
    {0, "\x89PNG\r\n\x1A\n", 8, "a PNG image"},
    {0, "\xFF\xD8\xFF", 3, "a JPEG image"},
    {0, "GIF8", 4, "a GIF image"},
    {0, "%PDF", 4, "a PDF document"},
    {0, "PK\x03\x04", 4, "a ZIP archive"},
    {0, "\x1F\x8B", 2, "a gzip file"},
    {0, "fLaC", 4, "a FLAC file"},
    {0, "ID3", 3, "an MP3 file"},
    {0, ".RMF", 4, "a RealMedia file"},
    {0, "\x00\x00\x00\x01\x67", 5, "an H.264 elementary stream"},
    {0, "\x00\x00\x00\x01\x40\x01", 6, "an HEVC elementary stream"},
};

}  // namespace framelift::media
