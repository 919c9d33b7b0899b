// Demultiplexing the first MPEG-1/MPEG-2 video stream of a transport stream.
#include "media/transport_stream.h"

#include <cstdio>

#include "media/transport_stream_types.h"

namespace framelift::media {

namespace {

constexpr uint8_t kSyncByte = 0x47;
constexpr size_t kTsPacket = 188;
constexpr int kPatPid = 0;
constexpr size_t kMaxPes = size_t{32} << 20;            // larger video PES packets are dropped
constexpr uint64_t kMaxBytesWithoutTables = uint64_t{16} << 20;
constexpr size_t kMaxPrograms = 256;  // a section in one packet holds fewer
constexpr uint64_t kMaxBytesWaiting = uint64_t{4} << 20;

std::string TypeName(uint8_t type) {
  for (const StreamTypeName& entry : kStreamTypeNames)
    if (entry.type == type) return entry.name;
  char text[32];
  std::snprintf(text, sizeof text, "stream_type 0x%02X", type);
  return text;
}

bool IsVideoType(uint8_t type) {
  for (const StreamTypeName& entry : kStreamTypeNames)
    if (entry.type == type) return entry.video;
  return false;
}

}  // namespace

bool DetectTransportStream(const uint8_t* data, size_t size, size_t& packetSize, size_t& firstPacket) {
  for (const size_t packet : {size_t{188}, size_t{192}}) {
    const size_t prefix = packet - kTsPacket;
    for (size_t at = 0; at < packet && at + prefix < size; ++at) {
      int run = 0;
      size_t p = at + prefix;
      while (p < size && data[p] == kSyncByte && run < 5) {
        ++run;
        p += packet;
      }
      const bool allThere = p >= size;  // every packet start inside the data checked
      if (run >= 5 || (allThere && run >= 2)) {
        packetSize = packet;
        firstPacket = at;
        return true;
      }
    }
  }
  return false;
}

uint64_t TransportStreamDemuxer::AlignSeek(uint64_t offset) const {
  if (offset <= first_) return 0;
  return first_ + (offset - first_) / packetSize_ * packetSize_;
}

void TransportStreamDemuxer::Resync() {
  pending_.clear();
  pes_.clear();
  pesGaps_.clear();
  inPes_ = false;
  pesSeen_ = false;
  lostBetween_ = false;
  lostSync_ = false;
  pesDamaged_ = false;
  lastCounter_ = -1;
  started_ = true;
}

bool TransportStreamDemuxer::Push(const uint8_t* data, size_t size, std::vector<uint8_t>& video, std::string& error) {
  if (!started_) {
    started_ = true;
    skip_ = first_;
  }
  size_t at = 0;
  if (skip_ > 0) {
    const size_t n = skip_ < size ? static_cast<size_t>(skip_) : size;
    skip_ -= n;
    at = n;
  }
  while (at < size) {
    // A partial packet first, then whole packets straight from the chunk.
    if (!pending_.empty() || size - at < packetSize_) {
      const size_t want = packetSize_ - pending_.size();
      const size_t n = want < size - at ? want : size - at;
      pending_.insert(pending_.end(), data + at, data + at + n);
      at += n;
      if (pending_.size() < packetSize_) break;
      const bool ok = Packet(pending_.data() + (packetSize_ - kTsPacket), video, error);
      pending_.clear();
      if (!ok) return false;
      continue;
    }
    const uint8_t* packet = data + at + (packetSize_ - kTsPacket);
    if (packet[0] != kSyncByte) {
      // Lost sync: move on byte by byte to the next packet that starts with the sync byte.
      if (!lostSync_) Lost();
      lostSync_ = true;
      ++at;
      continue;
    }
    lostSync_ = false;
    if (!Packet(packet, video, error)) return false;
    at += packetSize_;
  }
  if (!tablesRead_) {
    bool videoRead = false;
    for (const Program& program : programs_) videoRead = videoRead || program.videoPid >= 0;
    if (videoRead) {
      bytesWaiting_ += size;
      if (bytesWaiting_ > kMaxBytesWaiting) Choose(error, false);
    }
  }
  if (!tablesRead_) {
    bytesWithoutTables_ += size;
    if (bytesWithoutTables_ > kMaxBytesWithoutTables) {
      error = "a transport stream without a program map table in its first 16 MiB";
      return false;
    }
  }
  return true;
}

void TransportStreamDemuxer::Table(const uint8_t* payload, size_t size, std::string& error) {
  // 2.4.4.2: pointer_field, then the section.
  if (size < 1 || size_t{1} + payload[0] >= size) return;
  const uint8_t* section = payload + 1 + payload[0];
  size_t left = size - 1 - payload[0];
  if (left < 8) return;
  const size_t sectionLength = (size_t{section[1]} & 0x0F) << 8 | section[2];
  if (sectionLength < 9 || sectionLength > 1021) return;
  const size_t end = 3 + sectionLength - 4 < left ? 3 + sectionLength - 4 : left;  // before the CRC_32
  if (section[0] == 0x00 && !patRead_) {  // program_association_section, 2.4.4.3
    std::string numbers;
    for (size_t p = 8; p + 4 <= end && programs_.size() < kMaxPrograms; p += 4) {
      Program program;
      program.number = section[p] << 8 | section[p + 1];
      if (program.number == 0) continue;  // the network PID
      numbers += (numbers.empty() ? "" : ", ") + std::to_string(program.number);
      if (program_ != 0 && program.number != program_) continue;
      program.pmtPid = (section[p + 2] & 0x1F) << 8 | section[p + 3];
      programs_.push_back(program);
    }
    patRead_ = true;
    if (programs_.empty()) {
      tablesRead_ = true;
      refusal_ = program_ != 0 ? "a transport stream without program " + std::to_string(program_) + " (programs: " +
                                     (numbers.empty() ? std::string("none") : numbers) + ")"
                               : std::string("a transport stream without programs");
      error = refusal_;
    }
  } else if (section[0] == 0x02 && !tablesRead_) {  // TS_program_map_section, 2.4.4.8
    ProgramMap(section, end);
    Choose(error, true);
  }
}

bool TransportStreamDemuxer::IsMapPid(int pid) const {
  for (const Program& program : programs_)
    if (program.pmtPid == pid && !program.read) return true;
  return false;
}

void TransportStreamDemuxer::ProgramMap(const uint8_t* section, size_t end) {
  if (end < 12) return;
  const int number = section[3] << 8 | section[4];
  Program* program = nullptr;
  for (Program& p : programs_)
    if (p.number == number) program = &p;
  if (program == nullptr || program->read) return;
  const size_t infoLength = (size_t{section[10]} & 0x0F) << 8 | section[11];
  for (size_t p = 12 + infoLength; p + 5 <= end;) {
    const uint8_t type = section[p];
    const int pid = (section[p + 1] & 0x1F) << 8 | section[p + 2];
    const size_t esInfo = (size_t{section[p + 3]} & 0x0F) << 8 | section[p + 4];
    if ((type == 0x01 || type == 0x02) && program->videoPid < 0) program->videoPid = pid;
    if (IsVideoType(type) && program->otherVideo.empty() && type != 0x01 && type != 0x02) {
      program->otherVideo = TypeName(type);
      program->otherType = type;
    }
    program->found += (program->found.empty() ? "" : ", ") + TypeName(type);
    p += 5 + esInfo;
  }
  program->read = true;
}

void TransportStreamDemuxer::Choose(std::string& error, bool waitForEarlier) {
  // The first program with MPEG-1/2 video, once the map tables of the programs before it are read.
  bool allRead = true;
  for (const Program& program : programs_) {
    if (!program.read) {
      if (waitForEarlier) return;
      allRead = false;
      continue;
    }
    if (program.videoPid >= 0) {
      videoPid_ = program.videoPid;
      tablesRead_ = true;
      return;
    }
  }
  if (!allRead) return;
  // No program has any: the refusal names what the programs hold.
  tablesRead_ = true;
  std::string found;
  for (const Program& program : programs_) {
    if (!program.otherVideo.empty()) {
      char type[8];
      std::snprintf(type, sizeof type, "0x%02X", program.otherType);
      refusal_ = "a transport stream whose video is " + program.otherVideo + " (stream_type " + type +
                 "); framelift reads MPEG-1/MPEG-2 video only";
      error = refusal_;
      return;
    }
    if (!program.found.empty()) found += (found.empty() ? "" : ", ") + program.found;
  }
  refusal_ = "a transport stream without video (" + (found.empty() ? std::string("no streams") : found) +
             "); framelift reads MPEG-1/MPEG-2 video only";
  error = refusal_;
}

void TransportStreamDemuxer::Lost() {
  ++losses_;
  if (inPes_) {
    pesGaps_.push_back(pes_.size());
  } else if (pesSeen_) {
    lostBetween_ = true;  // the start of a PES packet, perhaps a whole picture, is gone
  }
}

void TransportStreamDemuxer::EndPes(std::vector<uint8_t>& video) {
  const uint64_t before = video.size();
  if (inPes_) {
    // 2.4.3.7: 00 00 01 stream_id PES_packet_length, then for video the flags and
    // PES_header_data_length.
    const size_t size = pes_.size();
    const bool header = size >= 9 && pes_[0] == 0 && pes_[1] == 0 && pes_[2] == 1 && (pes_[6] & 0xC0) == 0x80;
    if (lostBetween_) NoteLoss(before, before, before);
    if (pesLength_ != 0 && size > pesLength_) pesGaps_.push_back(pesLength_);  // longer than its length
    if (header && !pesDamaged_) {
      // What arrived is kept (the library conceals nothing, but the pictures around a loss are
      // known to be damaged and are not chosen while intact ones can be had).
      const size_t payload = 9 + size_t{pes_[8]};
      size_t end = size;
      if (pesLength_ != 0 && pesLength_ < end) end = pesLength_;
      if (payload < end) video.insert(video.end(), pes_.begin() + static_cast<std::ptrdiff_t>(payload),
                                      pes_.begin() + static_cast<std::ptrdiff_t>(end));
      const uint64_t after = video.size();
      for (const size_t gap : pesGaps_) {
        const uint64_t at = gap <= payload ? before : gap >= end ? after : before + (gap - payload);
        NoteLoss(at, before, after);
      }
      if (!pesGaps_.empty()) ++damagedPes_;
    } else {
      NoteLoss(before, before, before);  // the whole packet is gone
      ++damagedPes_;
    }
    lostBetween_ = false;
  }
  pes_.clear();
  pesGaps_.clear();
  inPes_ = false;
  pesDamaged_ = false;
}

bool TransportStreamDemuxer::Packet(const uint8_t* packet, std::vector<uint8_t>& video, std::string& error) {
  if (packet[0] != kSyncByte) {
    Lost();
    return true;
  }
  // 2.4.3.2: transport_error_indicator, payload_unit_start_indicator, PID, scrambling, adaptation
  // field control, continuity_counter.
  const bool transportError = (packet[1] & 0x80) != 0;
  const bool unitStart = (packet[1] & 0x40) != 0;
  const int pid = (packet[1] & 0x1F) << 8 | packet[2];
  const uint8_t scrambling = packet[3] >> 6;
  const uint8_t adaptation = (packet[3] >> 4) & 3;
  const int counter = packet[3] & 15;
  const bool isVideo = pid == videoPid_;
  if (transportError) {
    // Its PID may be damaged too: the video's loss is judged by the continuity counter then.
    if (isVideo) Lost();
    return true;
  }
  size_t payload = 4;
  bool discontinuity = false;
  if (adaptation & 2) {
    const size_t length = packet[4];
    if (5 + length > kTsPacket) {
      if (isVideo) Lost();
      return true;
    }
    discontinuity = length > 0 && (packet[5] & 0x80) != 0;
    payload = 5 + length;
  }
  const bool hasPayload = (adaptation & 1) != 0 && payload < kTsPacket;
  if (pid == kPatPid || (!tablesRead_ && pid > 0 && IsMapPid(pid))) {
    if (hasPayload && unitStart && scrambling == 0) Table(packet + payload, kTsPacket - payload, error);
    return error.empty();
  }
  if (!isVideo) return true;
  if (scrambling != 0) {
    error = "a transport stream whose video is scrambled (transport_scrambling_control " + std::to_string(scrambling) +
            "); framelift cannot descramble it";
    return false;
  }
  if ((adaptation & 1) == 0) return true;  // 2.4.3.3: the counter does not move without a payload
  if (lastCounter_ >= 0 && !discontinuity) {
    if (counter == lastCounter_) return true;  // a duplicate packet
    if (counter != ((lastCounter_ + 1) & 15)) Lost();  // packets lost
  }
  lastCounter_ = counter;
  if (!hasPayload) return true;
  if (unitStart) {
    if (inPes_ && pesLength_ != 0) pesGaps_.push_back(pes_.size());  // shorter than its PES_packet_length
    EndPes(video);
    inPes_ = true;
    pesSeen_ = true;
    pes_.insert(pes_.end(), packet + payload, packet + kTsPacket);
    pesLength_ = pes_.size() >= 6 ? (size_t{pes_[4]} << 8 | pes_[5]) : 0;
    if (pesLength_ != 0) pesLength_ += 6;
  } else if (inPes_) {
    pes_.insert(pes_.end(), packet + payload, packet + kTsPacket);
  } else if (pesSeen_) {
    Lost();  // bytes past the end its PES_packet_length gave the packet before
  }
  if (inPes_ && pes_.size() > kMaxPes) {
    pesDamaged_ = true;
    pes_.clear();
  }
  if (inPes_ && pesLength_ != 0 && pes_.size() >= pesLength_) EndPes(video);
  return true;
}

void TransportStreamDemuxer::Finish(std::vector<uint8_t>& video) {
  // A packet cut by the end of the input, or a PES packet shorter than its PES_packet_length.
  if (inPes_ && (!pending_.empty() || (pesLength_ != 0 && pes_.size() < pesLength_))) pesGaps_.push_back(pes_.size());
  pending_.clear();
  EndPes(video);  // the last PES packet as far as the input goes
}

}  // namespace framelift::media
