// The demultiplexers of the containers the tool reads: each takes the input in chunks, in order,
// and appends the bytes of its video elementary stream. They face hostile files: every length is
// checked against the bytes at hand, and what they keep between chunks is bounded.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "media/damage.h"
#include "media/display_window.h"

namespace framelift::media {

class VideoDemuxer {
 public:
  virtual ~VideoDemuxer() = default;
  // Takes the next `size` bytes of the input and appends video bytes to `video`. Returns false,
  // with `error` set to a message naming what was found, when the input is to be refused.
  virtual bool Push(const uint8_t* data, size_t size, std::vector<uint8_t>& video, std::string& error) = 0;
  // The input ends (or no more of it is needed): appends what is left that can be used.
  virtual void Finish(std::vector<uint8_t>& video) = 0;
  // The next Push continues at another offset (a seek): partial packets are dropped, what is known
  // of the stream's layout is kept.
  virtual void Resync() = 0;
  // Rounds a seek offset down to where reading should start (a packet boundary).
  virtual uint64_t AlignSeek(uint64_t offset) const { return offset; }
  // Multiplexes of several programs: the program_number whose video is read (0: the first).
  virtual void SelectProgram(int /*programNumber*/) {}
  // The part of a decoded picture of `width` x `height` the container says is shown (a window
  // inside the picture), as far as the input read so far tells; Whole() when it says nothing.
  virtual DisplayWindow Window(uint32_t /*width*/, uint32_t /*height*/) const { return DisplayWindow(); }

  // The damaged video bytes reported since the last call (offsets into the `video` vectors of the
  // Push and Finish calls, each from that vector's first byte), appended to `to` moved by `base`.
  void TakeDamage(uint64_t base, DamageList& to) {
    for (const ByteRange& r : damage_) to.push_back({base + r.begin, base + r.end});
    damage_.clear();
  }

 protected:
  // Bytes lost at `at` of the video: the byte on each side of it counts as damaged, within [from,
  // to) (the bytes this packet gave); a loss where no byte was given is a bare loss at `at`.
  void NoteLoss(uint64_t at, uint64_t from, uint64_t to) {
    const uint64_t begin = at > from ? at - 1 : at;
    const uint64_t end = at < to ? at + 1 : at;
    damage_.push_back({begin, end});
  }
  DamageList damage_;
};

// An elementary stream: its bytes as they are.
class ElementaryStreamDemuxer : public VideoDemuxer {
 public:
  bool Push(const uint8_t* data, size_t size, std::vector<uint8_t>& video, std::string&) override {
    video.insert(video.end(), data, data + size);
    return true;
  }
  void Finish(std::vector<uint8_t>&) override {}
  void Resync() override {}
};

}  // namespace framelift::media
