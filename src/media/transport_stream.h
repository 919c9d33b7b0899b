// Transport streams (ISO/IEC 13818-1 2.4): 188-byte packets (.ts), or 192-byte packets with a
// 4-byte arrival time stamp before each (.m2ts). The tool takes the first MPEG-1 or MPEG-2 video
// stream (stream_type 0x01 or 0x02) of the first program, in the order of the program association
// table (2.4.4.3), whose program map table (2.4.4.8) lists one (a multiplex may begin with radio
// services), or of the program asked for, and reassembles its PES packets. The choice waits for
// the map tables of the programs before it, for at most 4 MiB of input (a recording may keep the
// whole association table of its multiplex but the map table of its own service only).
//
// Damage: the bytes of a PES packet that arrived are kept when packets of it are lost (a
// continuity_counter jump, 2.4.3.3; a packet flagged with transport_error_indicator or with a
// damaged adaptation field; a PES packet shorter or longer than its PES_packet_length; a packet
// cut by the end of the input), and the loss is reported (VideoDemuxer::TakeDamage) at the byte of
// the video where it happened; a PES packet whose header is lost is dropped whole, and reported
// as a loss between the packets around it. A scrambled video packet (transport_scrambling_control
// != 0) makes the input refused. The tables are read from single packets (a section that continues
// in another packet is not reassembled).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "media/video_demuxer.h"

namespace framelift::media {

// Finds the packet layout in the first bytes: true with the packet size (188 or 192) and the
// offset of the first packet (for 192, of its time stamp) when five packets in a row (or all the
// packets the data holds, at least two) start with the sync byte 0x47.
bool DetectTransportStream(const uint8_t* data, size_t size, size_t& packetSize, size_t& firstPacket);

class TransportStreamDemuxer : public VideoDemuxer {
 public:
  TransportStreamDemuxer(size_t packetSize, size_t firstPacket) : packetSize_(packetSize), first_(firstPacket) {}
  bool Push(const uint8_t* data, size_t size, std::vector<uint8_t>& video, std::string& error) override;
  void Finish(std::vector<uint8_t>& video) override;
  void Resync() override;
  uint64_t AlignSeek(uint64_t offset) const override;
  void SelectProgram(int programNumber) override { program_ = programNumber; }

  // Video PES packets that lost bytes (kept in part, or dropped when their header was lost).
  int DamagedPes() const { return damagedPes_; }
  // Losses seen on the video stream (gaps, flagged or cut packets).
  int Losses() const { return losses_; }

 private:
  bool Packet(const uint8_t* packet, std::vector<uint8_t>& video, std::string& error);
  void Table(const uint8_t* payload, size_t size, std::string& error);
  void EndPes(std::vector<uint8_t>& video);
  void Lost();  // video bytes were lost here

  size_t packetSize_;
  size_t first_;
  bool started_ = false;         // the bytes before the first packet have been skipped
  uint64_t skip_ = 0;            // leading bytes still to skip
  std::vector<uint8_t> pending_;  // a partial packet
  // A program of the program association table, as its map table tells.
  struct Program {
    int number = 0;
    int pmtPid = -1;
    bool read = false;           // its map table has been read
    int videoPid = -1;           // its first MPEG-1/2 video stream
    std::string found;           // the stream types it lists
    std::string otherVideo;      // its first video stream of another codec
    uint8_t otherType = 0;
  };
  void ProgramMap(const uint8_t* section, size_t end);
  bool IsMapPid(int pid) const;
  // `waitForEarlier`: only once every program before the one chosen has been read.
  void Choose(std::string& error, bool waitForEarlier);

  int program_ = 0;              // the program_number asked for; 0 takes the first with video
  std::vector<Program> programs_;  // in the order of the program association table
  bool patRead_ = false;
  int videoPid_ = -1;
  bool tablesRead_ = false;      // the video stream is chosen (or the input refused)
  std::string refusal_;          // set when the tables show no MPEG-1/2 video
  uint64_t bytesWithoutTables_ = 0;
  uint64_t bytesWaiting_ = 0;    // since a program with video was read while earlier ones were not
  int lastCounter_ = -1;
  std::vector<uint8_t> pes_;     // the video PES packet being reassembled
  bool inPes_ = false;
  bool pesDamaged_ = false;      // too large to keep: dropped whole
  std::vector<size_t> pesGaps_;  // offsets in pes_ where bytes were lost
  bool pesSeen_ = false;         // a PES packet has started since the start or the last Resync
  bool lostBetween_ = false;     // bytes were lost outside any PES packet since the last one
  bool lostSync_ = false;        // skipping bytes to find the sync byte again
  size_t pesLength_ = 0;         // PES_packet_length + 6; 0 when unbounded
  int damagedPes_ = 0;
  int losses_ = 0;
};

}  // namespace framelift::media
