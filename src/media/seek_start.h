// Where a stream may start. Whether read from its start or after a seek (a recording started
// mid-GOP, a file split or cut anywhere looks the same), the elementary stream is handed to the
// library from a sequence header on, and no picture whose references lie before that point is
// kept:
//  - pictures before the first I picture (or D picture) after the sequence header are dropped;
//  - the B pictures that follow that I picture (both fields of each, for field pictures) up to the
//    next I or P picture are dropped, unless the group of pictures header just before the I picture
//    says closed_gop = 1 and broken_link = 0 (ISO/IEC 13818-2 6.3.8): in an open group they predict
//    from the previous group, which is not there.
// Every later picture predicts only from pictures kept, so whichever is the last one decoded, its
// references lie inside the stream.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "media/damage.h"

namespace framelift::media {

class SeekStart {
 public:
  // `inputBase`: the offset of the first byte pushed in the input the map (Map) refers to.
  explicit SeekStart(uint64_t inputBase = 0) : inTotal_(inputBase) {}
  // Takes the next bytes of the elementary stream read after the seek and appends those kept to
  // `out` as soon as each unit (a sequence header with its extensions, a group of pictures header,
  // a picture with its slices) is complete.
  void Push(const uint8_t* data, size_t size, std::vector<uint8_t>& out);
  // The stream ends: the last unit is judged as it is.
  void Finish(std::vector<uint8_t>& out);
  // Before any Push: starts as if the sequence header unit (`size` bytes at `unit`, from input
  // offset `in`) had just been pushed, so that a stream whose later groups carry no sequence header
  // starts at its next I picture.
  void Prime(const uint8_t* unit, size_t size, uint64_t in);
  // An intra picture has been kept: every picture from here on is.
  bool Started() const { return state_ == State::kAfterIntra || state_ == State::kKeepAll; }
  // A sequence header has been seen.
  bool SawSequence() const { return state_ != State::kBeforeSequence; }
  // The sequence header unit (with its extensions) waiting for an intra picture; empty when none
  // is waiting.
  std::vector<uint8_t> HeldSequence() const {
    return state_ == State::kBeforeIntra ? std::vector<uint8_t>(headers_.begin(), headers_.begin() + static_cast<std::ptrdiff_t>(sequenceSize_))
                                         : std::vector<uint8_t>();
  }
  // Pictures dropped so far.
  int Dropped() const { return dropped_; }
  // Bytes held back until their unit is complete (a unit without an end grows with the input).
  size_t Held() const { return pending_.size() + headers_.size(); }
  // Where each byte appended to `out` came from in the input (its offsets from `inputBase`).
  const OffsetMap& Map() const { return map_; }

 private:
  enum class State { kBeforeSequence, kBeforeIntra, kAfterIntra, kKeepAll };
  // A unit of `size` bytes from input offset `in`.
  void Unit(const uint8_t* unit, size_t size, uint64_t in, std::vector<uint8_t>& out);
  void Keep(const uint8_t* data, size_t size, uint64_t in, std::vector<uint8_t>& out);

  State state_ = State::kBeforeSequence;
  std::vector<uint8_t> pending_;    // bytes of the unit not yet complete
  size_t scan_ = 0;                 // where the search for the next unit's start code resumes
  bool unitOpen_ = false;           // pending_ begins with a unit's start code
  std::vector<uint8_t> headers_;    // sequence (and group) headers waiting for the I picture
  size_t sequenceSize_ = 0;         // bytes of the sequence header unit at the start of headers_
  bool closedGroup_ = false;        // the group header before the I picture: closed, no broken link
  bool intraFirstField_ = false;    // the I picture is the first field of its frame
  int dropped_ = 0;
  uint64_t inTotal_ = 0;            // the input offset after the last byte pushed
  uint64_t sequenceIn_ = 0;         // input offsets of the sequence and group headers held
  uint64_t groupIn_ = 0;
  OffsetMap map_;
};

}  // namespace framelift::media
