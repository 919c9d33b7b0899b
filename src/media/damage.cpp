// Following damage from the bytes of a stream to the pictures predicted from them.
#include "media/damage.h"

#include <algorithm>

#include "media/start_code.h"
#include "syntax/picture_coding.h"

namespace framelift::media {

namespace {

// One frame of the stream: a frame picture, or a field pair (its first field's type).
struct Frame {
  uint64_t begin = 0, end = 0;
  uint8_t type = 0;
};

bool EndsPicture(uint8_t code) {
  return code == kPictureStartCode || code == kSequenceHeaderCode || code == kGroupStartCode ||
         code == kSequenceEndCode;
}

// picture_structure of the picture whose header starts at `at` (6.2.3.1); 3 without an extension.
uint8_t StructureAt(const uint8_t* data, size_t size, size_t at) {
  for (size_t e = FindStartCode(data, size, at + 4); e < size; e = FindStartCode(data, size, e + 3)) {
    const uint8_t code = data[e + 3];
    if (code != kExtensionStartCode) return kFramePicture;
    if (e + 6 < size && (data[e + 4] >> 4) == kPictureCodingExtensionId) return data[e + 6] & 3;
  }
  return kFramePicture;
}

// The frames of the stream in order, each from its first picture header to the end of its last
// picture's slices.
std::vector<Frame> Frames(const uint8_t* data, size_t size) {
  std::vector<Frame> frames;
  bool firstFieldOpen = false;
  for (size_t at = FindStartCode(data, size, 0); at < size;) {
    const size_t next = FindStartCode(data, size, at + 3);
    if (data[at + 3] != kPictureStartCode) {
      at = next;
      continue;
    }
    size_t end = next;
    while (end < size && !EndsPicture(data[end + 3])) end = FindStartCode(data, size, end + 3);
    const uint8_t structure = StructureAt(data, size, at);
    const bool field = structure != kFramePicture && structure != 0;
    if (field && firstFieldOpen) {
      frames.back().end = end;  // the second field completes the frame
      firstFieldOpen = false;
    } else {
      Frame frame;
      frame.begin = at;
      frame.end = end;
      frame.type = at + 5 < size ? (data[at + 5] >> 3) & 7 : 0;
      frames.push_back(frame);
      firstFieldOpen = field;
    }
    at = end;
  }
  return frames;
}

bool Hits(const ByteRange& r, const Frame& f) {
  if (r.begin == r.end) return r.begin > f.begin && r.begin < f.end;
  return r.begin < f.end && r.end > f.begin;
}

}  // namespace

void OffsetMap::Note(uint64_t out, uint64_t in, uint64_t size) {
  if (size == 0) return;
  if (!runs_.empty()) {
    Run& last = runs_.back();
    if (last.out + last.size == out && last.in + last.size == in) {
      last.size += size;
      return;
    }
  }
  runs_.push_back({out, in, size});
}

uint64_t OffsetMap::InputOf(uint64_t out) const {
  for (const Run& run : runs_)
    if (out < run.out + run.size) return run.in + (out > run.out ? out - run.out : 0);
  return runs_.empty() ? out : runs_.back().in + runs_.back().size;
}

void OffsetMap::Translate(const DamageList& input, uint64_t outSize, DamageList& to) const {
  for (const ByteRange& r : input) {
    for (size_t k = 0; k < runs_.size(); ++k) {
      const Run& run = runs_[k];
      if (run.out >= outSize) break;
      const uint64_t size = run.out + run.size <= outSize ? run.size : outSize - run.out;
      const uint64_t inEnd = run.in + size;
      if (r.begin == r.end) {
        // A loss inside this run, or among the input bytes dropped just before it.
        const uint64_t previousEnd = k == 0 ? run.in : runs_[k - 1].in + runs_[k - 1].size;
        if (r.begin >= run.in && r.begin <= inEnd) {
          to.push_back({run.out + (r.begin - run.in), run.out + (r.begin - run.in)});
          break;
        }
        if (r.begin < run.in && r.begin >= previousEnd) {
          to.push_back({run.out, run.out});
          break;
        }
        continue;
      }
      const uint64_t begin = r.begin > run.in ? r.begin : run.in;
      const uint64_t end = r.end < inEnd ? r.end : inEnd;
      if (begin < end) to.push_back({run.out + (begin - run.in), run.out + (end - run.in)});
    }
  }
}

namespace {

// Each frame's damage, in order.
std::vector<PictureDamage> FrameDamage(const std::vector<Frame>& frames, const DamageList& damage) {
  DamageList sorted = damage;
  std::sort(sorted.begin(), sorted.end(), [](const ByteRange& x, const ByteRange& y) { return x.begin < y.begin; });
  std::vector<PictureDamage> result;
  result.reserve(frames.size());
  bool older = false, newer = false;  // the two latest I or P frames are damaged
  size_t next = 0;                    // the first range not yet reached
  for (const Frame& f : frames) {
    // Damage between the frame before and this one (bytes lost where no picture is left, which
    // may have been whole pictures): every reference counts as damaged until an intact I frame.
    for (; next < sorted.size() && sorted[next].begin < f.end; ++next)
      if (!Hits(sorted[next], f)) older = newer = true;
    bool own = false;
    for (const ByteRange& r : sorted) own = own || Hits(r, f);
    bool tainted = own;
    if (f.type == kIntraCoded || f.type == kDcIntraCoded) {
      older = newer;
      newer = tainted;
    } else if (f.type == kPredictiveCoded) {
      tainted = own || newer;
      older = newer;
      newer = tainted;
    } else {
      tainted = own || older || newer;
    }
    result.push_back(own ? PictureDamage::kOwnBytes : tainted ? PictureDamage::kReferences : PictureDamage::kIntact);
  }
  return result;
}

}  // namespace

PictureDamage LastPictureDamage(const uint8_t* stream, size_t size, const DamageList& damage) {
  if (damage.empty()) return PictureDamage::kIntact;
  const std::vector<PictureDamage> frames = FrameDamage(Frames(stream, size), damage);
  return frames.empty() ? PictureDamage::kIntact : frames.back();
}

size_t LastIntactCut(const uint8_t* stream, size_t size, const DamageList& damage) {
  const std::vector<Frame> frames = Frames(stream, size);
  const std::vector<PictureDamage> judged = FrameDamage(frames, damage);
  for (size_t i = judged.size(); i-- > 0;)
    if (judged[i] == PictureDamage::kIntact) return static_cast<size_t>(frames[i].end);
  return 0;
}

int CountIntraFrames(const uint8_t* stream, size_t size) {
  int count = 0;
  for (const Frame& f : Frames(stream, size)) count += f.type == kIntraCoded ? 1 : 0;
  return count;
}

}  // namespace framelift::media
