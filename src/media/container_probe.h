// Telling the container of an input from its first bytes (never from its name), and the
// demultiplexer that reads its video.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "media/video_demuxer.h"

namespace framelift::media {

enum class Container {
  kElementaryStream,  // anything else: the library judges the bytes
  kProgramStream,
  kTransportStream,
  kMatroska,          // read through its index
  kIsoMedia,          // MP4, MOV: read through their sample tables
  kMxf,               // read in one pass (KLV essence elements)
  kAvi,               // read in one pass (movi chunks)
  kOther,             // a known container or file type that holds no MPEG video framelift reads
};

struct ProbeResult {
  Container container = Container::kElementaryStream;
  std::string name;                        // "program stream", "transport stream (192-byte packets)", ...
  std::string refusal;                     // set when the input is refused from its first bytes
  std::unique_ptr<VideoDemuxer> demuxer;   // set unless refused or read through an index
};

// Looks at the first bytes of an input (as many as are at hand; a few kilobytes suffice).
ProbeResult ProbeContainer(const uint8_t* data, size_t size);

}  // namespace framelift::media
