// Demultiplexing the first video stream of an MPEG-1 or MPEG-2 program stream.
#include "media/program_stream.h"

#include "syntax/mpeg_codes.h"

namespace framelift::media {

namespace {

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

bool HoldsPackHeader(const uint8_t* data, size_t size) {
  for (size_t at = NextPrefix(data, size, 0); PrefixAt(data, size, at); at = NextPrefix(data, size, at + 1)) {
    if (data[at + 3] != kPackStartCode || at + 5 > size) continue;
    size_t next = 0;
    if ((data[at + 4] & 0xC0) == 0x40) {
      if (at + 14 > size) continue;
      next = at + 14 + (data[at + 13] & 7);  // MPEG-2: 10 bytes and the stuffing
    } else if ((data[at + 4] & 0xF0) == 0x20) {
      next = at + 12;  // MPEG-1
    } else {
      continue;
    }
    if (PrefixAt(data, size, next) && data[next + 3] >= kPackStartCode) return true;
  }
  return false;
}

bool ProgramStreamDemuxer::Push(const uint8_t* data, size_t size, std::vector<uint8_t>& video, std::string&) {
  if (ended_) return true;
  pending_.insert(pending_.end(), data, data + size);
  Parse(video, false);
  return true;
}

void ProgramStreamDemuxer::Finish(std::vector<uint8_t>& video) {
  if (!ended_) Parse(video, true);
  pending_.clear();
}

void ProgramStreamDemuxer::Resync() {
  pending_.clear();
  ended_ = false;
  waitForPack_ = true;
}

void ProgramStreamDemuxer::Parse(std::vector<uint8_t>& video, bool atEnd) {
  const uint8_t* data = pending_.data();
  const size_t size = pending_.size();
  size_t at = NextPrefix(data, size, 0);
  size_t consumed = at;  // bytes before `at` are done with
  while (PrefixAt(data, size, at)) {
    const uint8_t id = data[at + 3];
    if (waitForPack_ && id != kPackStartCode) {
      consumed = at = NextPrefix(data, size, at + 1);
      continue;
    }
    waitForPack_ = false;
    if (id == kProgramEndCode) {
      ended_ = true;
      consumed = size;
      break;
    }
    if (id == kPackStartCode) {
      if (!atEnd && at + 14 > size) break;  // the pack header's length is still to come
      size_t next = at + 4;
      if (next < size && (data[next] & 0xC0) == 0x40) {
        // MPEG-2 pack header: 10 bytes, then pack_stuffing_length stuffing bytes.
        next = at + 14 < size ? at + 14 + (data[at + 13] & 7) : size;
      } else if (next < size && (data[next] & 0xF0) == 0x20) {
        next = at + 12;  // MPEG-1 pack header
      }
      consumed = at = NextPrefix(data, size, next < size ? next : size);
      continue;
    }
    if (id < kSystemHeaderStartCode) {
      consumed = at = NextPrefix(data, size, at + 1);  // not a packet: look for the next start code
      continue;
    }
    if (at + 6 > size) break;
    const size_t length = size_t{data[at + 4]} << 8 | data[at + 5];
    const size_t bodyStart = at + 6;
    if (!atEnd && bodyStart + length > size) break;  // wait for the whole packet
    const size_t bodyEnd = bodyStart + length < size ? bodyStart + length : size;
    if (id >= kVideoStream0Code && id <= kVideoStream15Code && (videoId_ < 0 || id == videoId_)) {
      videoId_ = id;
      const size_t payload = bodyStart + PayloadOffset(data + bodyStart, bodyEnd - bodyStart);
      const uint64_t before = video.size();
      video.insert(video.end(), data + payload, data + bodyEnd);
      // A packet cut by the end of the input, or one whose PES_packet_length does not lead to the
      // next start code (bytes lost or added): its video ends damaged.
      const bool cut = bodyStart + length > size;
      const bool mismatch = !cut && bodyEnd + 3 < size && !PrefixAt(data, size, bodyEnd);
      if (cut || mismatch) NoteLoss(video.size(), before, video.size());
    }
    at = bodyEnd == size ? size : (PrefixAt(data, size, bodyEnd) ? bodyEnd : NextPrefix(data, size, bodyEnd));
    consumed = at;
  }
  if (atEnd || consumed >= size) {
    pending_.clear();
    return;
  }
  // Keep the unparsed tail; it never exceeds one packet and the chunk after it.
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(consumed));
}

}  // namespace framelift::media
