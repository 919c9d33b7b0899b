// One input opened once: its container told from its first bytes, and its video elementary stream
// read in chunks, from the start or from any offset, only until the cut after the pictures the
// library is to decode is known (or the input ends).
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "container_probe.h"
#include "indexed_video.h"
#include "input_reader.h"
#include "picture_job.h"

namespace framelift_cli {

// The first bytes kept and looked at to tell the container.
constexpr size_t kHeadSize = size_t{64} << 10;
// Bytes asked of the file or pipe at a time.
constexpr size_t kReadChunk = size_t{64} << 10;
// The most video bytes gathered for one call of the library: 30 pictures take far less even at the
// highest MPEG-2 bit rates, so a file without picture start codes is never gathered whole.
constexpr size_t kVideoLimit = size_t{128} << 20;

class VideoSource {
 public:
  // Opens and probes the input. A failure is kExitBadInput (unreadable) or kExitNoPicture (a
  // container or codec the tool does not read, named in the message).
  JobResult Open(const std::string& input);

  // Reads the video from `offset` and cuts it after `pictures` pictures into `stream`. At offset 0
  // without `fromMiddle` the stream is taken as it is; otherwise reading starts at the packet
  // boundary at or before the offset and the stream is handed on from a sequence header, without
  // the pictures that predict from before it (see seek_start.h). `reachedEnd` tells whether the
  // input ended before the cut.
  JobResult Read(uint64_t offset, bool fromMiddle, int pictures, std::vector<uint8_t>& stream, bool& reachedEnd);

  // The offset of the first key frame at or after `seconds`, from the container's own index;
  // false when it has none.
  bool OffsetOfTime(double seconds, uint64_t& offset) {
    return indexed_ != nullptr && indexed_->OffsetOfTime(seconds, offset);
  }

  const std::string& ContainerName() const { return probe_.name; }
  Container Kind() const { return probe_.container; }
  InputReader& Reader() { return reader_; }

 private:
  JobResult ReadIndexed(uint64_t offset, bool fromMiddle, int pictures, std::vector<uint8_t>& stream, bool& reachedEnd);

  std::string input_;
  InputReader reader_;
  ProbeResult probe_;
  bool used_ = false;  // a Read has run: the demuxer holds state from it
  std::vector<uint8_t> pipeBytes_;  // a pipe read whole for a container read through its index
  std::unique_ptr<RandomAccess> access_;
  std::unique_ptr<IndexedVideo> indexed_;
};

}  // namespace framelift_cli
