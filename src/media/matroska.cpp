// Reading the MPEG video track of a Matroska file through its EBML elements.
#include "media/matroska.h"

#include <cstring>
#include <string>
#include <utility>

#include "media/matroska_codecs.h"

namespace framelift::media {

namespace {

// Reads one MPEG-1/MPEG-2 video track out of a Matroska file. Open walks the Segment's top-level
// elements through Header and ReadMaster, picks the track, and notes the first cluster and the cue
// table. After that, Next hands out frames one at a time, calling LoadCluster when the loaded
// cluster runs out; LoadCluster fills block_ and lets Block list the track's frames as ranges of
// it. StartAt and OffsetOfTime serve seeks, by the cues where they reach. Open has to succeed
// before the other calls, since it sets the input, the track number and the cluster position they
// share.
constexpr uint32_t kEbml = 0x1A45DFA3;
constexpr uint32_t kSegment = 0x18538067;
constexpr uint32_t kSeekHead = 0x114D9B74;
constexpr uint32_t kSeek = 0x4DBB;
constexpr uint32_t kSeekId = 0x53AB;
constexpr uint32_t kSeekPosition = 0x53AC;
constexpr uint32_t kInfo = 0x1549A966;
constexpr uint32_t kTimestampScale = 0x2AD7B1;
constexpr uint32_t kTracks = 0x1654AE6B;
constexpr uint32_t kTrackEntry = 0xAE;
constexpr uint32_t kTrackNumber = 0xD7;
constexpr uint32_t kTrackType = 0x83;
constexpr uint32_t kCodecId = 0x86;
constexpr uint32_t kCodecPrivate = 0x63A2;
constexpr uint32_t kCues = 0x1C53BB6B;
constexpr uint32_t kCuePoint = 0xBB;
constexpr uint32_t kCueTime = 0xB3;
constexpr uint32_t kCueTrackPositions = 0xB7;
constexpr uint32_t kCueClusterPosition = 0xF1;
constexpr uint32_t kCluster = 0x1F43B675;
constexpr uint32_t kSimpleBlock = 0xA3;
constexpr uint32_t kBlockGroup = 0xA0;
constexpr uint32_t kBlock = 0xA1;
// No real size can equal this: an 8-byte size field carries only 56 value bits. ReadCues also uses
// it to mean that no position has been seen yet.
constexpr uint64_t kUnknownSize = ~uint64_t{0};
// A cluster is read into memory whole, so its declared size is bounded before the read.
constexpr size_t kMaxCluster = size_t{64} << 20;
// Bounds the walks over element headers, so a file made of countless tiny elements cannot keep a
// loop running.
constexpr int kMaxTopLevel = 1 << 16;
// The cue table and a cluster's frame list take no more than the index read.
constexpr size_t kMaxCues = kIndexReadLimit / sizeof(std::pair<uint64_t, uint64_t>);
constexpr size_t kMaxFrames = kIndexReadLimit / sizeof(std::pair<size_t, size_t>);
constexpr size_t kMaxLaced = 256;

// An EBML variable-size integer at data[at]: its length (1..8), its value with (id) or without
// (size) the length marker. False when it does not fit or is not valid.
bool Vint(const uint8_t* data, size_t size, size_t& at, uint64_t& value, bool keepMarker) {
  // A first byte of zero would mean a length above 8. Refusing it here also guarantees that the
  // loop below finds a set bit and ends.
  if (at >= size || data[at] == 0) return false;
  int length = 1;
  while (!(data[at] & (0x80 >> (length - 1)))) ++length;
  if (at + static_cast<size_t>(length) > size) return false;
  // The leading zero bits give the length: 0x40 0x02 has its marker in the second bit, so it takes
  // 2 bytes and its value without the marker is 2. IDs keep the marker, which is how the constants
  // above are written: 0x1A45DFA3 starts with 0x1A, a 4-byte marker.
  value = keepMarker ? data[at] : data[at] & (0xFF >> length);
  bool allOnes = value == static_cast<uint64_t>(0xFF >> length);
  for (int i = 1; i < length; ++i) {
    value = value << 8 | data[at + i];
    allOnes = allOnes && data[at + i] == 0xFF;
  }
  // A size whose value bits are all ones is reserved for "unknown": the single byte 0xFF gives
  // 0x7F and becomes kUnknownSize, not 127.
  if (!keepMarker && allOnes) value = kUnknownSize;
  if (keepMarker && length > 4) return false;  // element IDs take at most 4 bytes
  at += static_cast<size_t>(length);
  return true;
}

// An element inside a buffer: id, payload [begin, end).
struct Element {
  // The offsets point into the buffer that was parsed and copy nothing, so they hold only as long
  // as that buffer is unchanged.
  uint32_t id = 0;
  size_t begin = 0;
  size_t end = 0;
};

// Steps through the children of one parent: `at` moves past the element returned, and `end` is the
// parent's end. False ends the walk, either at the end of the parent or at the first damaged
// child, because nothing after a bad size can be located.
bool NextElement(const std::vector<uint8_t>& b, size_t& at, size_t end, Element& e) {
  uint64_t id = 0;
  uint64_t size = 0;
  if (!Vint(b.data(), end, at, id, true) || !Vint(b.data(), end, at, size, false)) return false;
  // A child that claims to run past its parent is refused here, so callers can index [begin, end)
  // without checking again.
  if (size == kUnknownSize || size > end - at) return false;
  e.id = static_cast<uint32_t>(id);
  e.begin = at;
  e.end = at + static_cast<size_t>(size);
  at = e.end;
  return true;
}

// Big-endian, as EBML stores integers. An empty payload gives 0, and bytes after the eighth are
// ignored.
uint64_t Unsigned(const std::vector<uint8_t>& b, const Element& e) {
  uint64_t v = 0;
  for (size_t i = e.begin; i < e.end && i < e.begin + 8; ++i) v = v << 8 | b[i];
  return v;
}

// Holds at most one cluster in memory. The input is borrowed, not owned, so it must outlive the
// object.
class MatroskaVideo : public IndexedVideo {
 public:
  explicit MatroskaVideo(std::string name) : name_(std::move(name)) {}
  bool Open(RandomAccess& input, std::string& error) override;
  // Empty when the chosen track entry has no CodecPrivate.
  const std::vector<uint8_t>& CodecPrivate() const override { return private_; }
  void StartAt(uint64_t offset) override;
  bool OffsetOfTime(double seconds, uint64_t& offset) override;
  bool Next(std::vector<uint8_t>& out) override;

 private:
  // Reads the header of the element at `offset`: id, payload offset and size.
  bool Header(uint64_t offset, uint32_t& id, uint64_t& payload, uint64_t& size);
  // Reads a master element's payload within what is left of kIndexReadLimit; false (with
  // indexTooLarge_ set when the budget is what stops it) when it cannot.
  bool ReadMaster(uint64_t payload, uint64_t size, std::vector<uint8_t>& out);
  bool ReadTracks(const std::vector<uint8_t>& b, std::string& codec);
  void ReadCues(const std::vector<uint8_t>& b);
  bool LoadCluster();
  void Block(size_t begin, size_t end);

  std::string name_;
  RandomAccess* input_ = nullptr;
  uint64_t segment_ = 0;         // offset of the Segment's payload
  uint64_t segmentEnd_ = 0;
  uint64_t firstCluster_ = 0;
  uint64_t cluster_ = 0;         // the next cluster to load
  uint64_t track_ = 0;
  uint64_t scale_ = 1000000;     // TimestampScale, ns
  uint64_t indexRead_ = 0;       // bytes of master elements read
  bool indexTooLarge_ = false;
  std::vector<uint8_t> private_;
  std::vector<std::pair<uint64_t, uint64_t>> cues_;  // (time, cluster offset in the file)
  std::vector<uint8_t> block_;   // the loaded cluster
  // Begin and end offsets into block_, so the list has to be cleared whenever another cluster is
  // loaded.
  std::vector<std::pair<size_t, size_t>> frames_;  // frames of the track in block_
  size_t nextFrame_ = 0;
};

bool MatroskaVideo::Header(uint64_t offset, uint32_t& id, uint64_t& payload, uint64_t& size) {
  std::vector<uint8_t> b;
  const uint64_t left = input_->Size() > offset ? input_->Size() - offset : 0;
  // Twelve bytes cover the longest header, a 4-byte ID and an 8-byte size; the shortest takes 2.
  // Near the end of the file only what is left is asked for.
  if (left < 2 || !input_->ReadAt(offset, left < 12 ? static_cast<size_t>(left) : 12, b)) return false;
  size_t at = 0;
  uint64_t value = 0;
  if (!Vint(b.data(), b.size(), at, value, true)) return false;
  id = static_cast<uint32_t>(value);
  if (!Vint(b.data(), b.size(), at, size, false)) return false;
  payload = offset + at;
  return true;
}

bool MatroskaVideo::ReadMaster(uint64_t payload, uint64_t size, std::vector<uint8_t>& out) {
  if (size == kUnknownSize || payload > input_->Size() || size > input_->Size() - payload) return false;
  // indexRead_ never exceeds the limit, because it grows only after this test, so the subtraction
  // cannot wrap. The budget is shared by all master elements of the file, not given to each.
  if (size > kIndexReadLimit - indexRead_) {
    indexTooLarge_ = true;
    return false;
  }
  indexRead_ += size;
  return input_->ReadAt(payload, static_cast<size_t>(size), out);
}

// Takes the first video track whose codec is MPEG-1/MPEG-2. When there is none, `codec` names the
// first video track refused, for the error message.
bool MatroskaVideo::ReadTracks(const std::vector<uint8_t>& b, std::string& codec) {
  size_t at = 0;
  Element entry;
  while (NextElement(b, at, b.size(), entry)) {
    if (entry.id != kTrackEntry) continue;
    uint64_t number = 0;
    uint64_t type = 0;
    std::string id;
    Element e;
    std::vector<uint8_t> codecPrivate;
    for (size_t p = entry.begin; NextElement(b, p, entry.end, e);) {
      if (e.id == kTrackNumber) number = Unsigned(b, e);
      if (e.id == kTrackType) type = Unsigned(b, e);
      if (e.id == kCodecId) id.assign(b.begin() + static_cast<std::ptrdiff_t>(e.begin), b.begin() + static_cast<std::ptrdiff_t>(e.end));
      if (e.id == kCodecPrivate) codecPrivate.assign(b.begin() + static_cast<std::ptrdiff_t>(e.begin), b.begin() + static_cast<std::ptrdiff_t>(e.end));
    }
    if (type != 1) continue;  // 1: video
    id = id.c_str();          // without trailing zero bytes
    // Three outcomes share this pointer: nullptr after the loop means MPEG video, a text means a
    // known codec that is refused, and "" means that no prefix matched. The first match wins, so
    // in the table V_MPEG4/ISO/AVC must stay ahead of V_MPEG4/ISO.
    const char* name = "";
    for (const MatroskaCodecName& c : kMatroskaCodecNames) {
      if (id.compare(0, std::strlen(c.prefix), c.prefix) == 0) {
        name = c.name;
        break;
      }
    }
    if (name == nullptr && number != 0) {
      track_ = number;
      private_ = codecPrivate;
      return true;
    }
    if (codec.empty()) codec = (name != nullptr && *name ? std::string(name) + " (" + id + ")" : id);
  }
  return false;
}

// Each cue point gives one entry, from the first cluster position found in it. Positions count
// from the Segment's payload and are stored as file offsets: position 500 in a Segment whose
// payload starts at 60 becomes 560.
void MatroskaVideo::ReadCues(const std::vector<uint8_t>& b) {
  size_t at = 0;
  Element point;
  while (NextElement(b, at, b.size(), point) && cues_.size() < kMaxCues) {
    if (point.id != kCuePoint) continue;
    uint64_t time = 0;
    uint64_t position = kUnknownSize;
    Element e;
    for (size_t p = point.begin; NextElement(b, p, point.end, e);) {
      if (e.id == kCueTime) time = Unsigned(b, e);
      if (e.id != kCueTrackPositions) continue;
      Element f;
      for (size_t q = e.begin; NextElement(b, q, e.end, f);)
        if (f.id == kCueClusterPosition && position == kUnknownSize) position = Unsigned(b, f);
    }
    // Points without a position, or with one outside the Segment, are left out, so each stored
    // offset lies inside it.
    if (position != kUnknownSize && position < segmentEnd_ - segment_) cues_.emplace_back(time, segment_ + position);
  }
}

bool MatroskaVideo::Open(RandomAccess& input, std::string& error) {
  input_ = &input;
  uint32_t id = 0;
  uint64_t payload = 0;
  uint64_t size = 0;
  if (!Header(0, id, payload, size) || id != kEbml || size == kUnknownSize) {
    error = name_ + " with a damaged EBML header";
    return false;
  }
  if (!Header(payload + size, id, segment_, size) || id != kSegment) {
    error = name_ + " without a Segment";
    return false;
  }
  // A Segment of unknown size, or one that claims more than the file holds, ends at the end of the
  // file.
  segmentEnd_ = size == kUnknownSize || size > input.Size() - segment_ ? input.Size() : segment_ + size;
  std::string codec;
  bool tracks = false;
  uint64_t cuesAt = 0;
  std::vector<uint8_t> b;
  uint64_t at = segment_;
  for (int n = 0; n < kMaxTopLevel && at < segmentEnd_ && Header(at, id, payload, size); ++n) {
    if (id == kCluster) {
      // Clusters may come before the Tracks. The first one is remembered and the walk goes on
      // until the Tracks are found too.
      if (firstCluster_ == 0) firstCluster_ = at;
      if (tracks) break;
    } else if (id == kTracks && !tracks && ReadMaster(payload, size, b)) {
      tracks = true;
      if (!ReadTracks(b, codec)) {
        error = codec.empty() ? name_ + " without a video track"
                              : name_ + " whose video is " + codec + "; framelift reads MPEG-1/MPEG-2 video only";
        return false;
      }
      if (firstCluster_ != 0) break;
    } else if (id == kInfo && ReadMaster(payload, size, b)) {
      Element e;
      for (size_t p = 0; NextElement(b, p, b.size(), e);)
        if (e.id == kTimestampScale && Unsigned(b, e) != 0) scale_ = Unsigned(b, e);
    } else if (id == kSeekHead && ReadMaster(payload, size, b)) {
      Element seek;
      for (size_t p = 0; NextElement(b, p, b.size(), seek);) {
        if (seek.id != kSeek) continue;
        uint64_t target = 0;
        uint64_t position = 0;
        Element e;
        for (size_t q = seek.begin; NextElement(b, q, seek.end, e);) {
          if (e.id == kSeekId) target = Unsigned(b, e);
          if (e.id == kSeekPosition) position = Unsigned(b, e);
        }
        // The SeekHead can name the Cues even when they lie after the clusters, where this walk
        // does not reach.
        if (target == kCues && position < segmentEnd_ - segment_) cuesAt = segment_ + position;
      }
    } else if (id == kCues && cuesAt == 0) {
      cuesAt = at;
    }
    // Past the bound before the Tracks the file is refused; after them the elements left unread
    // are stepped over to the first cluster.
    if (size == kUnknownSize || (indexTooLarge_ && !tracks)) break;
    at = payload + size;
  }
  if (!tracks) {
    error = indexTooLarge_ ? name_ + " whose index is larger than " + std::to_string(kIndexReadLimit >> 20) + " MiB"
                           : name_ + " without tracks";
    return false;
  }
  // The SeekHead's offset is only a claim, so the ID there is checked. Cues that cannot be read do
  // not fail Open; seeks then go cluster by cluster.
  if (cuesAt != 0 && Header(cuesAt, id, payload, size) && id == kCues && ReadMaster(payload, size, b)) ReadCues(b);
  cluster_ = firstCluster_;
  return true;
}

void MatroskaVideo::Block(size_t begin, size_t end) {
  // Block: track number (vint), timecode (16 bits), flags; lacing in flags bits 1-2.
  size_t at = begin;
  uint64_t track = 0;
  if (frames_.size() >= kMaxFrames) return;
  // Blocks of other tracks are dropped here. The three bytes that must follow the track number are
  // the timecode and the flags.
  if (!Vint(block_.data(), end, at, track, false) || track != track_ || at + 3 > end) return;
  const uint8_t flags = block_[at + 2];
  at += 3;
  const int lacing = (flags >> 1) & 3;
  if (lacing == 0) {
    frames_.emplace_back(at, end);
    return;
  }
  if (at >= end) return;
  // The byte stores the number of frames less one, so a stored 2 means 3 frames.
  const size_t count = size_t{block_[at++]} + 1;
  if (count > kMaxLaced) return;
  std::vector<size_t> sizes;
  if (lacing == 2) {  // fixed-size lacing
    if ((end - at) % count != 0) return;
    sizes.assign(count, (end - at) / count);
  } else {
    // Sizes are stored for all frames but the last, which takes what remains. Any inconsistency
    // returns before frames_ is touched, so a damaged block adds no frames at all.
    uint64_t previous = 0;
    for (size_t i = 0; i + 1 < count; ++i) {
      uint64_t size = 0;
      if (lacing == 1) {  // Xiph: 255-runs
        while (at < end && block_[at] == 255) size += block_[at++];
        if (at >= end) return;
        size += block_[at++];
      } else if (i == 0) {  // EBML: the first size, then signed differences
        if (!Vint(block_.data(), end, at, size, false) || size == kUnknownSize) return;
      } else {
        const size_t start = at;
        uint64_t raw = 0;
        if (!Vint(block_.data(), end, at, raw, false) || raw == kUnknownSize) return;
        // The difference is stored with an offset of 2^(7n-1)-1 for n bytes, 63 for one byte.
        // After a frame of 500 bytes, a raw value of 40 means 500 + 40 - 63 = 477.
        const int64_t bias = (int64_t{1} << (7 * static_cast<int>(at - start) - 1)) - 1;
        const int64_t value = static_cast<int64_t>(previous) + static_cast<int64_t>(raw) - bias;
        if (value < 0) return;
        size = static_cast<uint64_t>(value);
      }
      if (size > end - at) return;
      sizes.push_back(static_cast<size_t>(size));
      previous = size;
    }
    size_t used = 0;
    for (const size_t s : sizes) used += s;
    // Each size was checked on its own, before the later sizes were read, so the sum has to be
    // checked too.
    if (used > end - at) return;
    sizes.push_back(end - at - used);
  }
  for (const size_t s : sizes) {
    if (s > end - at) return;
    frames_.emplace_back(at, at + s);
    at += s;
  }
}

// Loads the next cluster that holds a frame of the track, passing over those with none. True
// therefore means that frames_ is not empty, which Next relies on.
bool MatroskaVideo::LoadCluster() {
  frames_.clear();
  nextFrame_ = 0;
  uint32_t id = 0;
  uint64_t payload = 0;
  uint64_t size = 0;
  for (int skipped = 0; skipped < kMaxTopLevel; ++skipped) {
    if (cluster_ == 0 || cluster_ >= segmentEnd_ || !Header(cluster_, id, payload, size)) return false;
    if (size == kUnknownSize || size > kMaxCluster || size > input_->Size() - payload) return false;
    // Moved on before the contents are read, so the next call starts after this cluster.
    cluster_ = payload + size;
    if (id != kCluster) continue;  // Cues, Tags, ... between clusters
    if (!input_->ReadAt(payload, static_cast<size_t>(size), block_)) return false;
    size_t at = 0;
    Element e;
    while (NextElement(block_, at, block_.size(), e)) {
      if (e.id == kSimpleBlock) Block(e.begin, e.end);
      if (e.id != kBlockGroup) continue;
      Element g;
      for (size_t p = e.begin; NextElement(block_, p, e.end, g);)
        if (g.id == kBlock) Block(g.begin, g.end);
    }
    if (!frames_.empty()) return true;
  }
  return false;
}

// Drops the loaded frames and sets the next cluster to load. The first cue at or after `offset` is
// taken; an offset past every cue falls through to the walk.
void MatroskaVideo::StartAt(uint64_t offset) {
  frames_.clear();
  nextFrame_ = 0;
  cluster_ = firstCluster_;
  if (offset == 0) return;
  for (const auto& cue : cues_) {
    if (cue.second >= offset) {
      cluster_ = cue.second;
      return;
    }
  }
  // Without a cue there: cluster by cluster from the first.
  uint32_t id = 0;
  uint64_t payload = 0;
  uint64_t size = 0;
  // Only headers are read here. The walk may stop at an element that is no cluster, which
  // LoadCluster steps over.
  for (int n = 0; n < kMaxTopLevel * 4 && cluster_ < offset && cluster_ < segmentEnd_; ++n) {
    if (!Header(cluster_, id, payload, size) || size == kUnknownSize) return;
    cluster_ = payload + size;
  }
}

bool MatroskaVideo::OffsetOfTime(double seconds, uint64_t& offset) {
  if (cues_.empty()) return false;
  // Cue times count in units of scale_ nanoseconds: at the default 1000000, 12 seconds is 12000.
  // Open keeps only non-zero scales, so the division holds.
  const double target = seconds * 1e9 / static_cast<double>(scale_);
  for (const auto& cue : cues_) {
    if (static_cast<double>(cue.first) >= target) {
      offset = cue.second;
      return true;
    }
  }
  // A time past the last cue gives the last cue's cluster. Without cues the function returns false
  // and leaves `offset` alone.
  offset = cues_.back().second;
  return true;
}

bool MatroskaVideo::Next(std::vector<uint8_t>& out) {
  if (nextFrame_ >= frames_.size() && !LoadCluster()) return false;
  const auto& frame = frames_[nextFrame_++];
  // Appends to `out` without clearing it. A frame of zero length adds nothing and still returns
  // true.
  out.insert(out.end(), block_.begin() + static_cast<std::ptrdiff_t>(frame.first),
             block_.begin() + static_cast<std::ptrdiff_t>(frame.second));
  return true;
}

}  // namespace

// The object returned is not open yet. The name starts each of the error messages Open builds.
std::unique_ptr<IndexedVideo> MakeMatroskaVideo(const std::string& name) {
  return std::unique_ptr<IndexedVideo>(new MatroskaVideo(name));
}

}  // namespace framelift::media
