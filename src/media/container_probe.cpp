// Recognising containers by their signatures.
#include "media/container_probe.h"

#include <cstring>

#include "media/avi.h"
#include "media/container_signatures.h"
#include "media/mxf.h"
#include "media/program_stream.h"
#include "media/transport_stream.h"

namespace framelift::media {

namespace {

// Tests the first bytes against one format after another and takes the first match, so the order
// of the branches decides inputs that would fit several. The signature checks treat data too short
// for a signature as no match. A match yields a demuxer, a refusal text, or neither for the
// formats read through an index. Input that matches nothing is handed on as an elementary stream,
// not refused.
bool BytesAt(const uint8_t* data, size_t size, size_t offset, const char* bytes, size_t length) {
  return offset + length <= size && std::memcmp(data + offset, bytes, length) == 0;
}

// ISO/IEC 14496-12 4.2: a box is size (32 bits) and type; files start with ftyp, or in old
// QuickTime files with moov, mdat, free, skip or wide.
bool IsIsoMedia(const uint8_t* data, size_t size) {
  if (size < 8) return false;
  // The box size in bytes 0 to 3 is not examined; the type at offset 4 decides alone.
  for (const char* type : {"ftyp", "moov", "mdat", "free", "skip", "wide", "pnot"})
    if (BytesAt(data, size, 4, type, 4)) return true;
  return false;
}

}  // namespace

ProbeResult ProbeContainer(const uint8_t* data, size_t size) {
  ProbeResult result;
  size_t packetSize = 0;
  size_t firstPacket = 0;
  if (BytesAt(data, size, 0, "\x1A\x45\xDF\xA3", 4)) {
    result.container = Container::kMatroska;
    result.name = "a Matroska/WebM file";
  } else if (IsIsoMedia(data, size)) {
    result.container = Container::kIsoMedia;
    result.name = BytesAt(data, size, 8, "qt  ", 4) ? "a QuickTime (MOV) file" : "an MP4 file";
  } else if (BytesAt(data, size, 0, "\x06\x0E\x2B\x34", 4)) {
    result.container = Container::kMxf;
    result.name = "an MXF file";
  } else if (BytesAt(data, size, 0, "RIFF", 4) && BytesAt(data, size, 8, "AVI ", 4)) {
    // RIFF is shared by other file types, so the form type at offset 8 must match too.
    result.container = Container::kAvi;
    result.name = "an AVI file";
  } else if (IsProgramStream(data, size)) {
    result.container = Container::kProgramStream;
    result.name = "program stream";
    result.demuxer.reset(new ProgramStreamDemuxer());
    return result;
  } else if (size >= 188 && DetectTransportStream(data, size, packetSize, firstPacket)) {
    result.container = Container::kTransportStream;
    result.name = packetSize == 188 ? "transport stream" : "transport stream (192-byte packets)";
    result.demuxer.reset(new TransportStreamDemuxer(packetSize, firstPacket));
    return result;
  } else if (HoldsPackHeader(data, size)) {
    result.container = Container::kProgramStream;
    result.name = "program stream";
    result.demuxer.reset(new ProgramStreamDemuxer());
    return result;
  } else {
    // A match leaves demuxer null and sets refusal, for example "a PNG image; framelift reads
    // MPEG-1/MPEG-2 video only".
    for (const Signature& signature : kOtherSignatures) {
      if (BytesAt(data, size, signature.offset, signature.bytes, signature.length)) {
        result.container = Container::kOther;
        result.name = signature.name;
        result.refusal = std::string(signature.name) + "; framelift reads MPEG-1/MPEG-2 video only";
        return result;
      }
    }
    result.name = "elementary stream";
    result.demuxer.reset(new ElementaryStreamDemuxer());
    return result;
  }
  // Matroska and ISO media are read through their index (VideoSource).
  if (result.container == Container::kMxf) result.demuxer.reset(new MxfDemuxer());
  if (result.container == Container::kAvi) result.demuxer.reset(new AviDemuxer());
  return result;
}

}  // namespace framelift::media
