// Containers whose video is found through their own index or element tree rather than read in one
// pass (ISO base media, Matroska): they read the input at any offset, and hand out the video
// track's samples in order.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace framelift::media {

// The most bytes a container's Open reads of its index (the boxes or elements it walks and the
// index it keeps: ISO's moov box, Matroska's Tracks, Info, SeekHead and Cues), and the most any one
// table built from it takes: a larger index is refused, so that a file claiming one is not read.
constexpr uint64_t kIndexReadLimit = uint64_t{16} << 20;

// Reads bytes at any offset of the input.
class RandomAccess {
 public:
  virtual ~RandomAccess() = default;
  // Reads exactly `size` bytes at `offset` into `out`; false when the input ends first or fails.
  virtual bool ReadAt(uint64_t offset, size_t size, std::vector<uint8_t>& out) = 0;
  virtual uint64_t Size() const = 0;
};

class IndexedVideo {
 public:
  virtual ~IndexedVideo() = default;
  // Reads the container's structure. Returns false with `error` set to a message naming the
  // container and what it holds when there is no MPEG-1/MPEG-2 video track to read.
  virtual bool Open(RandomAccess& input, std::string& error) = 0;
  // The bytes to put before the first sample when it does not begin with a sequence header (the
  // track's codec private data or decoder specific information); may be empty.
  virtual const std::vector<uint8_t>& CodecPrivate() const = 0;
  // The next sample to be handed out is the first key frame whose data lies at or after byte
  // `offset` of the file (the first sample for 0).
  virtual void StartAt(uint64_t offset) = 0;
  // The file offset of the first key frame at or after `seconds` of the track; false when the
  // container has no time index.
  virtual bool OffsetOfTime(double seconds, uint64_t& offset) = 0;
  // Appends the next sample's bytes to `out`; false at the end of the track (or when the input
  // cannot be read further).
  virtual bool Next(std::vector<uint8_t>& out) = 0;
};

}  // namespace framelift::media
