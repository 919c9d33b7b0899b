// A CVideoParser over the bytes of a test stream, plus the filler that stands in for slice data.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "bitstream/mem_file.h"
#include "support/bit_writer.h"
#include "support/header_writer.h"
#include "syntax/video_parser.h"

namespace framelift_test {

// A slice start code and two bytes that hold no start-code prefix: what the parser passes over
// between picture headers. The parser never decodes it.
inline void WriteSliceFiller(BitWriter& w, uint32_t code = 0x101) {
  w.StartCode(code);
  w.Bytes({0x5A, 0xA5});
}

// An MPEG-2 picture: header, coding extension, one slice filler.
inline void WriteMpeg2Picture(BitWriter& w, const PictureHeaderParams& header = {},
                              const PictureCodingExtensionParams& coding = {}) {
  WritePictureHeader(w, header);
  WritePictureCodingExtension(w, coding);
  WriteSliceFiller(w);
}

// An MPEG-1 picture: header and one slice filler.
inline void WriteMpeg1Picture(BitWriter& w, const PictureHeaderParams& header = {}) {
  WritePictureHeader(w, header);
  WriteSliceFiller(w);
}

// Owns the stream bytes and the parser reading them (the parser's memory file points into `bytes`).
struct ParsedStream {
  std::vector<uint8_t> bytes;
  std::unique_ptr<framelift::CVideoParser> parser = std::make_unique<framelift::CVideoParser>();

  framelift::StatusCode Open(const std::vector<uint8_t>& stream, uint32_t ringSize = 2048) {
    bytes = stream;
    return parser->Open(bytes.data(), static_cast<int32_t>(bytes.size()), ringSize);
  }
  framelift::StatusCode Open(const BitWriter& w, uint32_t ringSize = 2048) { return Open(w.bytes(), ringSize); }

  framelift::CVideoParser& p() { return *parser; }
  framelift::VideoHeaders& h() { return *parser->Headers(); }
};

}  // namespace framelift_test
