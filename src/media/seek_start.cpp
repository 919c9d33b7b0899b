// Dropping the pictures at the start of a stream read from the middle that predict from before it.
#include "media/seek_start.h"

#include "media/start_code.h"
#include "syntax/picture_coding.h"

namespace framelift::media {

namespace {


bool StartsUnit(uint8_t code) {
  return code == kPictureStartCode || code == kGroupStartCode || code == kSequenceHeaderCode ||
         code == kSequenceEndCode;
}

// picture_coding_type: 6.2.3, after temporal_reference (10 bits).
uint8_t CodingType(const uint8_t* unit, size_t size) { return size > 5 ? (unit[5] >> 3) & 7 : 0; }

// picture_structure from the picture coding extension in the unit; a frame without one.
uint8_t Structure(const uint8_t* unit, size_t size) {
  for (size_t at = FindStartCode(unit, size, 4); at < size; at = FindStartCode(unit, size, at + 3)) {
    if (unit[at + 3] >= kFirstSliceStartCode && unit[at + 3] <= kLastSliceStartCode) break;
    if (unit[at + 3] == kExtensionStartCode && at + 6 < size && (unit[at + 4] >> 4) == kPictureCodingExtensionId)
      return unit[at + 6] & 3;
  }
  return kFramePicture;
}

}  // namespace

void SeekStart::Keep(const uint8_t* data, size_t size, uint64_t in, std::vector<uint8_t>& out) {
  map_.Note(out.size(), in, size);
  out.insert(out.end(), data, data + size);
}

void SeekStart::Unit(const uint8_t* unit, size_t size, uint64_t in, std::vector<uint8_t>& out) {
  const uint8_t code = size > 3 ? unit[3] : 0xFF;
  if (state_ == State::kKeepAll) {
    Keep(unit, size, in, out);
    return;
  }
  if (code == kSequenceHeaderCode) {
    if (state_ == State::kAfterIntra) {
      state_ = State::kKeepAll;
      Keep(unit, size, in, out);
      return;
    }
    headers_.assign(unit, unit + size);
    sequenceSize_ = size;
    sequenceIn_ = in;
    closedGroup_ = false;
    state_ = State::kBeforeIntra;
    return;
  }
  if (state_ == State::kBeforeSequence) return;
  if (code == kGroupStartCode) {
    if (state_ == State::kAfterIntra) {
      state_ = State::kKeepAll;
      Keep(unit, size, in, out);
      return;
    }
    // 6.2.2.6: time_code (25 bits), closed_gop, broken_link.
    closedGroup_ = size > 7 && (unit[7] & 0x40) != 0 && (unit[7] & 0x20) == 0;
    headers_.resize(sequenceSize_);  // one group header, the latest
    headers_.insert(headers_.end(), unit, unit + size);
    groupIn_ = in;
    return;
  }
  if (code != kPictureStartCode) {
    if (state_ == State::kAfterIntra) Keep(unit, size, in, out);
    return;
  }
  const uint8_t type = CodingType(unit, size);
  const uint8_t structure = Structure(unit, size);
  const bool field = structure == kTopField || structure == kBottomField;
  if (state_ == State::kBeforeIntra) {
    if (type != kIntraCoded && type != kDcIntraCoded) {
      // Its group is not whole any more: the I picture that follows is not at a group's start.
      headers_.resize(sequenceSize_);
      closedGroup_ = false;
      ++dropped_;
      return;
    }
    Keep(headers_.data(), sequenceSize_, sequenceIn_, out);
    Keep(headers_.data() + sequenceSize_, headers_.size() - sequenceSize_, groupIn_, out);
    headers_.clear();
    Keep(unit, size, in, out);
    intraFirstField_ = field;
    state_ = State::kAfterIntra;
    return;
  }
  // After the I picture: its second field, then the B pictures of the group's start.
  if (intraFirstField_) {
    intraFirstField_ = false;
    Keep(unit, size, in, out);
    return;
  }
  if (type == kIntraCoded || type == kPredictiveCoded || type == kDcIntraCoded) {
    state_ = State::kKeepAll;
    Keep(unit, size, in, out);
    return;
  }
  if (closedGroup_) {
    Keep(unit, size, in, out);
  } else {
    ++dropped_;
  }
}

void SeekStart::Push(const uint8_t* data, size_t size, std::vector<uint8_t>& out) {
  inTotal_ += size;
  if (state_ == State::kKeepAll && pending_.empty()) {
    Keep(data, size, inTotal_ - size, out);
    return;
  }
  pending_.insert(pending_.end(), data, data + size);
  const uint64_t pendingIn = inTotal_ - pending_.size();  // pending_ holds the latest input bytes
  const uint8_t* p = pending_.data();
  const size_t n = pending_.size();
  size_t start = 0;  // the current unit's first byte (or the first byte not yet looked at)
  size_t from = scan_;
  for (;;) {
    const size_t at = FindStartCode(p, n, from);
    if (at >= n) break;
    from = at + 4;
    if (!StartsUnit(p[at + 3])) continue;
    if (unitOpen_) Unit(p + start, at - start, pendingIn + start, out);  // bytes before the first unit are not video
    unitOpen_ = true;
    start = at;
    if (state_ == State::kKeepAll) break;
  }
  if (state_ == State::kKeepAll) {
    Keep(pending_.data() + start, pending_.size() - start, pendingIn + start, out);
    pending_.clear();
    return;
  }
  size_t resume = n >= 3 && n - 3 > from ? n - 3 : from;
  if (!unitOpen_ && n > 3) start = resume = n - 3;  // nothing yet: only the last bytes may begin a unit
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(start));
  scan_ = resume - start;
}

void SeekStart::Prime(const uint8_t* unit, size_t size, uint64_t in) {
  headers_.assign(unit, unit + size);
  sequenceSize_ = size;
  sequenceIn_ = in;
  closedGroup_ = false;
  state_ = State::kBeforeIntra;
}

void SeekStart::Finish(std::vector<uint8_t>& out) {
  if (unitOpen_ && !pending_.empty()) Unit(pending_.data(), pending_.size(), inTotal_ - pending_.size(), out);
  pending_.clear();
}

}  // namespace framelift::media
