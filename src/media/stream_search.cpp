// Looking for a stream whose last picture is intact.
#include "media/stream_search.h"

#include <utility>

#include "media/start_code.h"

namespace framelift::media {

namespace {

// The bytes of the sequence header (with its extensions) that `stream` starts with; 0 when it does
// not start with one.
size_t SequenceUnitSize(const std::vector<uint8_t>& stream) {
  const uint8_t* data = stream.data();
  const size_t size = stream.size();
  if (size < 4 || data[0] != 0 || data[1] != 0 || data[2] != 1 || data[3] != kSequenceHeaderCode) return 0;
  for (size_t at = FindStartCode(data, size, 4); at < size; at = FindStartCode(data, size, at + 3)) {
    const uint8_t code = data[at + 3];
    if (code == kPictureStartCode || code == kGroupStartCode || code == kSequenceHeaderCode || code == kSequenceEndCode)
      return at;
  }
  return 0;
}

}  // namespace

StreamSearch::StreamSearch(int pictures, bool firstIntraFrame, uint64_t inputSize, bool searchIntact)
    : pictures_(pictures),
      firstIntraFrame_(firstIntraFrame),
      inputSize_(inputSize),
      searchIntact_(searchIntact),
      cutter_(pictures) {
  if (firstIntraFrame_) cutter_.StopAtFirstIntraFrame();
}

void StreamSearch::Push(const uint8_t* data, size_t size, const DamageList& damage, uint64_t position,
                        std::vector<uint8_t>& stream) {
  if (found_) return;
  pushed_ += size;
  start_.Push(data, size, stream);
  Scan(damage, position, stream);
  // Judge checks the budget at each cut; a stream with no later intra frame is never cut, so the
  // budget is checked here as well, once a first stream has been judged.
  if (!found_ && haveBest_ && Exhausted(position)) Stop(stream);
}

void StreamSearch::Scan(const DamageList& damage, uint64_t position, std::vector<uint8_t>& stream) {
  for (;;) {
    const size_t cut = cutter_.Scan(stream.data(), stream.size());
    if (!cutter_.Found()) return;
    if (Judge(damage, position, cut, false, stream)) {
      found_ = true;
      return;
    }
  }
}

void StreamSearch::Finish(const DamageList& damage, uint64_t position, std::vector<uint8_t>& stream) {
  if (found_) return;
  start_.Finish(stream);
  Scan(damage, position, stream);
  if (found_) return;
  Judge(damage, position, stream.size(), true, stream);
  found_ = true;
}

void StreamSearch::Stop(std::vector<uint8_t>& stream) {
  found_ = true;
  if (havePrefix_) {
    stream = std::move(prefix_);
    damage_ = std::move(prefixDamage_);
  } else if (haveBest_) {
    stream = std::move(best_);
    damage_ = std::move(bestDamage_);
  } else {
    stream.clear();
  }
}

bool StreamSearch::Exhausted(uint64_t position) const {
  const uint64_t budget = inputSize_ != 0 ? inputSize_ / kSearchShare : kSearchUnknownSizeInput;
  return intraFramesSearched_ >= kSearchIntraFrames || position - searchFrom_ >= budget;
}

bool StreamSearch::Judge(const DamageList& damage, uint64_t position, size_t cut, bool atEnd,
                         std::vector<uint8_t>& stream) {
  StreamDamage judged;
  start_.Map().Translate(damage, cut, judged.ranges);
  judged.last = LastPictureDamage(stream.data(), cut, judged.ranges);
  const bool empty = cut == 0;
  if (!empty && (judged.last == PictureDamage::kIntact || pictures_ < 1 || !searchIntact_)) {
    stream.resize(cut);
    damage_ = std::move(judged);
    return true;
  }
  if (!empty && (!haveBest_ || judged.last < bestDamage_.last)) {
    if (!haveBest_) searchFrom_ = position;
    haveBest_ = true;
    best_.assign(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(cut));
    bestDamage_ = judged;
  }
  if (!empty && !havePrefix_) {
    // Its pictures up to the last intact one: handed on when no later stream is intact.
    const size_t prefix = LastIntactCut(stream.data(), cut, judged.ranges);
    if (prefix > 0) {
      havePrefix_ = true;
      prefix_.assign(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(prefix));
      for (const ByteRange& r : judged.ranges)
        if (r.begin < prefix) prefixDamage_.ranges.push_back(r);
    }
  }
  if (!empty) {
    const int intra = CountIntraFrames(stream.data(), cut);
    intraFramesSearched_ += intra > 0 ? intra : 1;
  }
  if (atEnd || Exhausted(position)) {
    Stop(stream);
    return true;
  }
  Restart(cut, stream);
  return false;
}

void StreamSearch::Restart(size_t cut, std::vector<uint8_t>& stream) {
  // The bytes after the cut go on to a new start when nothing is held between them and the input
  // still to come; otherwise the new start begins with that input.
  const bool whole = start_.Held() == 0;
  const uint64_t base = whole ? start_.Map().InputOf(cut) : pushed_;
  std::vector<uint8_t> rest;
  if (whole) rest.assign(stream.begin() + static_cast<std::ptrdiff_t>(cut), stream.end());
  // The stream's sequence header (it starts with one), for a stream that does not repeat it.
  const size_t sequence = SequenceUnitSize(stream);
  std::vector<uint8_t> header(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(sequence));
  const uint64_t headerIn = start_.Map().InputOf(0);
  stream.clear();
  start_ = SeekStart(base);
  if (sequence > 0) start_.Prime(header.data(), header.size(), headerIn);
  cutter_ = PictureCutter(pictures_);
  cutter_.StopAtFirstIntraFrame();
  if (!rest.empty()) start_.Push(rest.data(), rest.size(), stream);
}

}  // namespace framelift::media
