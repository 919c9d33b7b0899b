// Demultiplexing the first video stream of an MPEG-1 or MPEG-2 program stream.
#include "program_stream.h"

#include <utility>

namespace framelift_cli {

namespace {

constexpr uint8_t kPackStartCode = 0xBA;
constexpr uint8_t kProgramEndCode = 0xB9;
constexpr uint8_t kSystemHeader = 0xBB;  // first stream_id with a 16-bit packet length

bool PrefixAt(const uint8_t* data, size_t size, size_t at) {
  return at + 3 < size && data[at] == 0 && data[at + 1] == 0 && data[at + 2] == 1;
}

size_t NextPrefix(const uint8_t* data, size_t size, size_t from) {
  while (from + 3 < size && !PrefixAt(data, size, from)) ++from;
  return from;
}

// Offset of the payload in a PES packet body of `length` bytes (the bytes after
// PES_packet_length), or `length` when the header does not fit.
size_t PayloadOffset(const uint8_t* body, size_t length) {
  if (length >= 1 && (body[0] & 0xC0) == 0x80) {
    // ISO/IEC 13818-1 2.4.3.7: flags, then PES_header_data_length.
    if (length < 3) return length;
    const size_t offset = size_t{3} + body[2];
    return offset < length ? offset : length;
  }
  // ISO/IEC 11172-1 2.4.3.3: up to 16 stuffing bytes, an optional STD buffer field, time stamps.
  size_t at = 0;
  while (at < length && at < 16 && body[at] == 0xFF) ++at;
  if (at < length && (body[at] & 0xC0) == 0x40) at += 2;
  if (at >= length) return length;
  if ((body[at] & 0xF0) == 0x20) {
    at += 5;
  } else if ((body[at] & 0xF0) == 0x30) {
    at += 10;
  } else {
    at += 1;  // 0000 1111: no time stamps
  }
  return at < length ? at : length;
}

}  // namespace

bool IsProgramStream(const uint8_t* data, size_t size) {
  const size_t at = NextPrefix(data, size, 0);
  return PrefixAt(data, size, at) && data[at + 3] == kPackStartCode;
}

std::vector<uint8_t> ExtractVideoStream(const uint8_t* data, size_t size) {
  std::vector<uint8_t> video;
  int videoId = -1;
  size_t at = NextPrefix(data, size, 0);
  while (PrefixAt(data, size, at)) {
    const uint8_t id = data[at + 3];
    if (id == kProgramEndCode) break;
    if (id == kPackStartCode) {
      size_t next = at + 4;
      if (next < size && (data[next] & 0xC0) == 0x40) {
        // MPEG-2 pack header: 10 bytes, then pack_stuffing_length stuffing bytes.
        next = at + 14 < size ? at + 14 + (data[at + 13] & 7) : size;
      } else if (next < size && (data[next] & 0xF0) == 0x20) {
        next = at + 12;  // MPEG-1 pack header
      }
      at = NextPrefix(data, size, next < size ? next : size);
      continue;
    }
    if (id < kSystemHeader || at + 6 > size) {
      at = NextPrefix(data, size, at + 1);  // not a packet: look for the next start code
      continue;
    }
    const size_t length = size_t{data[at + 4]} << 8 | data[at + 5];
    const size_t bodyStart = at + 6;
    const size_t bodyEnd = bodyStart + length < size ? bodyStart + length : size;
    if (id >= 0xE0 && id <= 0xEF && (videoId < 0 || id == videoId)) {
      videoId = id;
      const size_t payload = bodyStart + PayloadOffset(data + bodyStart, bodyEnd - bodyStart);
      video.insert(video.end(), data + payload, data + bodyEnd);
    }
    at = bodyEnd == size ? size : (PrefixAt(data, size, bodyEnd) ? bodyEnd : NextPrefix(data, size, bodyEnd));
  }
  return video;
}

void UseVideoStreamOfProgramStream(std::vector<uint8_t>& stream) {
  if (!IsProgramStream(stream.data(), stream.size())) return;
  std::vector<uint8_t> video = ExtractVideoStream(stream.data(), stream.size());
  if (!video.empty()) stream = std::move(video);
}

}  // namespace framelift_cli
