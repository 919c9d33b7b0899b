// Program streams (ISO/IEC 13818-1 2.5, ISO/IEC 11172-1 2.4.3): the library reads their bytes as
// video, pack and packet headers included, so that pictures cut by a packet header come out
// damaged. The tool hands it the video elementary stream instead.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "media/video_demuxer.h"

namespace framelift::media {

// True when the first start code of the data (after any leading bytes) is a pack start code
// (00 00 01 BA).
bool IsProgramStream(const uint8_t* data, size_t size);

// True when the data holds a pack header (MPEG-1 or MPEG-2) followed by the start code of a pack,
// a system header or a packet: a program stream cut mid-packet (a split .mpg, a VOB cut anywhere),
// whose first start codes are those of the video or audio inside a packet.
bool HoldsPackHeader(const uint8_t* data, size_t size);

// The payload bytes of the first video stream (stream_id 0xE0..0xEF) in packet order, read in
// chunks. Damaged or truncated packets contribute what lies inside the data, and their end is
// reported as damaged (VideoDemuxer::TakeDamage): a packet cut by the end of the input, or one
// whose PES_packet_length does not lead to a start code; bytes that are not part of a packet are
// skipped up to the next start code. At the start, and after a Resync, bytes
// are skipped up to the first pack start code.
class ProgramStreamDemuxer : public VideoDemuxer {
 public:
  bool Push(const uint8_t* data, size_t size, std::vector<uint8_t>& video, std::string& error) override;
  void Finish(std::vector<uint8_t>& video) override;
  void Resync() override;

 private:
  // Consumes whole packets from pending_; with `atEnd`, the last one as far as it goes.
  void Parse(std::vector<uint8_t>& video, bool atEnd);

  std::vector<uint8_t> pending_;  // bytes not yet parsed: at most one packet and a bit
  int videoId_ = -1;
  bool ended_ = false;            // program end code seen
  bool waitForPack_ = true;
};

}  // namespace framelift::media
