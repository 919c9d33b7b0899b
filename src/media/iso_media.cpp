// Reading the MPEG video track of an MP4 or MOV file through its sample tables.
#include "media/iso_media.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "media/iso_media_codecs.h"

namespace framelift::media {

namespace {

// Each sample's offset and time take 8 bytes: no table is larger than the index read.
constexpr size_t kMaxSamples = kIndexReadLimit / sizeof(uint64_t);
// Each top-level box costs one small read, so this bounds the walk through a file made of a great
// many tiny boxes.
constexpr int kMaxTopLevelBoxes = 1 << 16;
constexpr uint32_t kMaxSample = 64u << 20;       // a larger sample ends the track

uint32_t Be32(const uint8_t* p) { return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3]; }
uint64_t Be64(const uint8_t* p) { return uint64_t{Be32(p)} << 32 | Be32(p + 4); }
// Packs four characters in the byte order Be32 reads, so a box type from the file compares
// directly with Type("moov").
constexpr uint32_t Type(const char (&t)[5]) {
  return uint32_t(uint8_t(t[0])) << 24 | uint32_t(uint8_t(t[1])) << 16 | uint32_t(uint8_t(t[2])) << 8 | uint8_t(t[3]);
}

// A box's payload inside a buffer.
struct Span {
  // Offsets into the whole buffer, end exclusive. A default Span is "not found".
  size_t begin = 0;
  size_t end = 0;
  bool found = false;
};

// 4.2: size (32 bits; 1: a 64-bit size follows; 0: to the end), type.
bool NextBox(const std::vector<uint8_t>& b, size_t& at, size_t end, uint32_t& type, Span& payload) {
  // On success `at` moves to the following box, so repeated calls walk the siblings. A box at 100
  // with size 24 gives the payload 108 to 124 and leaves `at` at 124.
  if (end > b.size() || at + 8 > end) return false;
  uint64_t size = Be32(&b[at]);
  type = Be32(&b[at + 4]);
  size_t header = 8;
  if (size == 1) {
    if (at + 16 > end) return false;
    size = Be64(&b[at + 8]);
    header = 16;
  } else if (size == 0) {
    size = end - at;
  }
  // A size below its own header would stall the walk or turn it back. Comparing with end - at,
  // rather than adding size to at, keeps a huge 64-bit size from wrapping around.
  if (size < header || size > end - at) return false;
  payload.begin = at + header;
  payload.end = at + static_cast<size_t>(size);
  payload.found = true;
  at = payload.end;
  return true;
}

// Returns the first child of the wanted type. A parent that was not found yields a child that is
// not found, so lookups can be nested and tested once at the end. `skip` passes over fixed fields
// that stand before the child boxes.
Span Child(const std::vector<uint8_t>& b, const Span& parent, uint32_t wanted, size_t skip = 0) {
  size_t at = parent.begin + skip;
  uint32_t type = 0;
  Span payload;
  while (parent.found && NextBox(b, at, parent.end, type, payload))
    if (type == wanted) return payload;
  return Span();
}

// 14496-1 8.3.3: a descriptor's size in 7-bit groups.
bool Descriptor(const std::vector<uint8_t>& b, size_t& at, size_t end, uint8_t& tag, size_t& size) {
  if (at + 2 > end) return false;
  tag = b[at++];
  size = 0;
  // The high bit of each byte says that another follows, for at most four bytes: 0x81 0x05 gives 1
  // << 7 | 5 = 133.
  for (int i = 0; i < 4; ++i) {
    if (at >= end) return false;
    const uint8_t byte = b[at++];
    size = size << 7 | (byte & 0x7F);
    if ((byte & 0x80) == 0) break;
  }
  return size <= end - at;
}

// Unprintable bytes become '?', since the result goes into error messages as well as into the
// table lookup.
std::string FourCc(uint32_t type) {
  std::string s;
  for (int shift = 24; shift >= 0; shift -= 8) {
    const char c = static_cast<char>(type >> shift);
    s += (c >= 32 && c < 127) ? c : '?';
  }
  return s;
}

// nullptr for MPEG-1/MPEG-2 video, else the codec's name ("" when not known).
const char* EntryName(const std::string& format) {
  // The first match wins, so an exact entry has to stand before a wildcard that also covers it. A
  // trailing '*' compares only the characters before it; formats must not be empty, as the last
  // character is looked at.
  for (const SampleEntryName& entry : kSampleEntryNames) {
    const size_t n = std::strlen(entry.format);
    const bool wild = entry.format[n - 1] == '*';
    if (wild ? format.compare(0, n - 1, entry.format, n - 1) == 0 : format == entry.format) return entry.name;
  }
  return "";
}

// Open must come first: it walks the moov box and flattens the chosen track's tables into one
// entry per sample. StartAt and OffsetOfTime then search those arrays, and Next reads the file at
// the position they give.
class IsoMediaVideo : public IndexedVideo {
 public:
  explicit IsoMediaVideo(std::string name) : name_(std::move(name)) {}
  bool Open(RandomAccess& input, std::string& error) override;
  const std::vector<uint8_t>& CodecPrivate() const override { return private_; }
  void StartAt(uint64_t offset) override;
  bool OffsetOfTime(double seconds, uint64_t& offset) override;
  bool Next(std::vector<uint8_t>& out) override;

 private:
  bool ReadMovie(std::string& error);
  // Judges one trak: 1 MPEG video (tables read), 0 not video, -1 another codec (named in `codec`),
  // -2 MPEG video whose sample tables are beyond the index bound.
  int Track(const Span& trak, std::string& codec);
  // 1 read, 0 damaged, -1 more samples than the index bound allows.
  int Tables(const Span& stbl);

  std::string name_;
  // Not owned: the input given to Open must outlive the calls to Next.
  RandomAccess* input_ = nullptr;
  std::vector<uint8_t> movie_;  // the moov box
  std::vector<uint8_t> private_;
  // offsets_, sizes_ and sync_ run in parallel, one entry per sample in track order. times_ may be
  // shorter when the time table covers fewer samples.
  std::vector<uint64_t> offsets_;
  std::vector<uint32_t> sizes_;
  std::vector<uint8_t> sync_;
  std::vector<uint64_t> times_;
  // Units per second of times_; 0 when unknown, which turns off seeking by time.
  uint32_t timescale_ = 0;
  size_t next_ = 0;
};

// Hops from one top-level box to the next reading only headers, so media data ahead of moov is
// passed over unread. The moov box is then loaded whole, its header included.
bool IsoMediaVideo::ReadMovie(std::string& error) {
  uint64_t at = 0;
  std::vector<uint8_t> header;
  for (int boxes = 0; boxes < kMaxTopLevelBoxes && at + 8 <= input_->Size(); ++boxes) {
    // Sixteen bytes take in a 64-bit size with the same read. Within the last 15 bytes of the file
    // only 8 are asked for; a size of 1 there falls below headerSize and ends the walk.
    const size_t want = at + 16 <= input_->Size() ? 16 : 8;
    if (!input_->ReadAt(at, want, header)) break;
    uint64_t size = Be32(header.data());
    const uint32_t type = Be32(header.data() + 4);
    uint64_t headerSize = 8;
    if (size == 1 && want == 16) {
      size = Be64(header.data() + 8);
      headerSize = 16;
    } else if (size == 0) {
      size = input_->Size() - at;
    }
    if (size < headerSize || size > input_->Size() - at) break;
    if (type == Type("moov")) {
      if (size > kIndexReadLimit) {
        error = name_ + " whose movie header is larger than " + std::to_string(kIndexReadLimit >> 20) + " MiB";
        return false;
      }
      if (input_->ReadAt(at, static_cast<size_t>(size), movie_)) return true;
      error = name_ + " cut short in its movie header";
      return false;
    }
    at += size;
  }
  error = name_ + " without a movie header (moov)";
  return false;
}

int IsoMediaVideo::Track(const Span& trak, std::string& codec) {
  const std::vector<uint8_t>& b = movie_;
  const Span mdia = Child(b, trak, Type("mdia"));
  const Span hdlr = Child(b, mdia, Type("hdlr"));
  // The handler type stands after version, flags and a 32-bit field. Sound, text and other tracks
  // leave here without being reported as an unsupported codec.
  if (!hdlr.found || hdlr.end - hdlr.begin < 12 || Be32(&b[hdlr.begin + 8]) != Type("vide")) return 0;
  const Span mdhd = Child(b, mdia, Type("mdhd"));
  if (mdhd.found && mdhd.end - mdhd.begin >= 4) {
    // 8.4.2: version 1 has 64-bit times before the timescale.
    const size_t at = mdhd.begin + (b[mdhd.begin] == 1 ? 20 : 12);
    if (at + 4 <= mdhd.end) timescale_ = Be32(&b[at]);
  }
  const Span stbl = Child(b, Child(b, mdia, Type("minf")), Type("stbl"));
  const Span stsd = Child(b, stbl, Type("stsd"));
  // 8.5.2: version and flags, entry_count, then the first sample entry.
  size_t at = stsd.begin + 8;
  uint32_t format = 0;
  Span entry;
  // Only the first sample entry decides what the track holds.
  if (!stsd.found || !NextBox(b, at, stsd.end, format, entry)) {
    codec = "an unreadable sample description";
    return -1;
  }
  const std::string fourcc = FourCc(format);
  const char* name = EntryName(fourcc);
  // An mp4v track rejected earlier may have left its configuration here.
  private_.clear();
  if (format == Type("mp4v")) {
    // VisualSampleEntry fields (78 bytes), then an esds box: ES_Descriptor, DecoderConfigDescriptor
    // with objectTypeIndication, DecoderSpecificInfo.
    const Span esds = Child(b, entry, Type("esds"), 78);
    uint8_t objectType = 0;
    // Passes over the version and flags of the esds box.
    size_t p = esds.begin + 4;
    uint8_t tag = 0;
    size_t size = 0;
    if (esds.found && Descriptor(b, p, esds.end, tag, size) && tag == 3 && size >= 3) {
      const size_t esEnd = p + size;
      // ES_ID takes two bytes, then come the flags for three optional fields: a two-byte
      // dependency, a length-prefixed URL and a two-byte clock reference. The skips can run past
      // the descriptor, hence the test of p against esEnd before going on.
      const uint8_t flags = b[p + 2];
      p += 3;
      if (flags & 0x80) p += 2;
      if ((flags & 0x40) && p < esEnd) p += 1 + b[p];
      if (flags & 0x20) p += 2;
      if (p < esEnd && Descriptor(b, p, esEnd, tag, size) && tag == 4 && size >= 13) {
        objectType = b[p];
        const size_t configEnd = p + size;
        p += 13;
        if (p < configEnd && Descriptor(b, p, configEnd, tag, size) && tag == 5)
          private_.assign(b.begin() + static_cast<std::ptrdiff_t>(p), b.begin() + static_cast<std::ptrdiff_t>(p + size));
      }
    }
    // objectType stays 0 when the esds box is absent or unreadable, so such a track is refused
    // too.
    if ((objectType >= 0x60 && objectType <= 0x65) || objectType == 0x6A) {
      name = nullptr;
    } else {
      char text[64];
      std::snprintf(text, sizeof text, "%s (mp4v, objectTypeIndication 0x%02X)",
                    objectType == 0x20 ? "MPEG-4 Visual" : "not MPEG-1/MPEG-2", objectType);
      codec = text;
      return -1;
    }
  }
  if (name != nullptr) {
    codec = (*name != '\0' ? std::string(name) + " (" + fourcc + ")" : "'" + fourcc + "'");
    return -1;
  }
  // Damaged tables count as an unusable track, so Open goes on to the next one; too many samples
  // becomes -2, which ends Open.
  const int tables = Tables(stbl);
  if (tables == 0) codec = "damaged sample tables";
  return tables == 1 ? 1 : (tables == 0 ? -1 : -2);
}

// Sizes come from stsz, chunk positions from stco or co64, and the samples in each chunk from
// stsc; together they give each sample's offset. Claimed entry counts are cut to what the boxes
// can hold before they are used as indexes.
int IsoMediaVideo::Tables(const Span& stbl) {
  const std::vector<uint8_t>& b = movie_;
  // 8.7.3 stsz: version/flags, sample_size, sample_count, [entry_size...].
  const Span stsz = Child(b, stbl, Type("stsz"));
  if (!stsz.found || stsz.end - stsz.begin < 12) return 0;
  const uint32_t fixed = Be32(&b[stsz.begin + 4]);
  size_t count = Be32(&b[stsz.begin + 8]);
  // The list starts 12 bytes in: a payload of 52 bytes holds at most 10 sizes, whatever count it
  // claims.
  if (fixed == 0 && count > (stsz.end - stsz.begin - 12) / 4) count = (stsz.end - stsz.begin - 12) / 4;
  // Samples of one size lie side by side in the file: no more of them than it holds (a small file
  // must not claim millions of them, each an entry of the tables below).
  if (fixed != 0 && count > input_->Size() / fixed) count = static_cast<size_t>(input_->Size() / fixed);
  if (count > kMaxSamples) return -1;
  // 8.7.5 stco / co64: chunk offsets.
  std::vector<uint64_t> chunks;
  Span stco = Child(b, stbl, Type("stco"));
  const bool wide = !stco.found;
  if (wide) stco = Child(b, stbl, Type("co64"));
  if (!stco.found || stco.end - stco.begin < 8) return 0;
  const size_t entry = wide ? 8 : 4;
  size_t chunkCount = Be32(&b[stco.begin + 4]);
  if (chunkCount > (stco.end - stco.begin - 8) / entry) chunkCount = (stco.end - stco.begin - 8) / entry;
  // 8.7.4 stsc: first_chunk, samples_per_chunk, sample_description_index.
  const Span stsc = Child(b, stbl, Type("stsc"));
  if (!stsc.found || stsc.end - stsc.begin < 8) return 0;
  size_t runs = Be32(&b[stsc.begin + 4]);
  if (runs > (stsc.end - stsc.begin - 8) / 12) runs = (stsc.end - stsc.begin - 8) / 12;
  offsets_.clear();
  sizes_.clear();
  size_t run = 0;
  // Chunks count from 0 here but from 1 in stsc, and a run lasts until the next one's first chunk.
  // With runs (1, 3 samples) and (5, 2 samples), chunks 0 to 3 hold three samples; at chunk 4 the
  // test 5 <= 5 moves to the second run.
  for (size_t chunk = 0; chunk < chunkCount && offsets_.size() < count; ++chunk) {
    while (run + 1 < runs && Be32(&b[stsc.begin + 8 + (run + 1) * 12]) <= chunk + 1) ++run;
    if (runs == 0) break;
    const uint32_t perChunk = Be32(&b[stsc.begin + 8 + run * 12 + 4]);
    const uint8_t* e = &b[stco.begin + 8 + chunk * entry];
    uint64_t offset = wide ? Be64(e) : Be32(e);
    for (uint32_t s = 0; s < perChunk && offsets_.size() < count; ++s) {
      // offsets_.size() is the index of the sample being added. Samples in a chunk are contiguous:
      // sizes 200 and 300 in a chunk at 1000 give offsets 1000 and 1200.
      const uint32_t size = fixed != 0 ? fixed : Be32(&b[stsz.begin + 12 + offsets_.size() * 4]);
      offsets_.push_back(offset);
      sizes_.push_back(size);
      offset += size;
    }
  }
  // 8.6.2 stss: the sync samples (all of them without the box); QuickTime's stps lists the
  // partial sync samples (the I pictures of open groups) in the same form.
  const Span stss = Child(b, stbl, Type("stss"));
  sync_.assign(offsets_.size(), stss.found ? 0 : 1);
  for (const Span& list : {stss, Child(b, stbl, Type("stps"))}) {
    if (!list.found || list.end - list.begin < 8) continue;
    const size_t n = Be32(&b[list.begin + 4]);
    for (size_t i = 0; i < n && list.begin + 8 + i * 4 + 4 <= list.end; ++i) {
      // Sample numbers count from 1; 0 and numbers beyond the table are ignored.
      const uint32_t number = Be32(&b[list.begin + 8 + i * 4]);
      if (number >= 1 && number <= sync_.size()) sync_[number - 1] = 1;
    }
  }
  // 8.6.1.2 stts: sample_count, sample_delta runs.
  const Span stts = Child(b, stbl, Type("stts"));
  times_.clear();
  uint64_t time = 0;
  if (stts.found && stts.end - stts.begin >= 8) {
    const size_t n = Be32(&b[stts.begin + 4]);
    // A run of 3 samples with delta 1001 gives 0, 1001 and 2002, and the next run starts at 3003.
    for (size_t i = 0; i < n && stts.begin + 16 + i * 8 <= stts.end && times_.size() < offsets_.size(); ++i) {
      const uint32_t samples = Be32(&b[stts.begin + 8 + i * 8]);
      const uint32_t delta = Be32(&b[stts.begin + 12 + i * 8]);
      for (uint32_t s = 0; s < samples && times_.size() < offsets_.size(); ++s, time += delta) times_.push_back(time);
    }
  }
  return offsets_.empty() ? 0 : 1;
}

bool IsoMediaVideo::Open(RandomAccess& input, std::string& error) {
  input_ = &input;
  if (!ReadMovie(error)) return false;
  // movie_ begins with the box's own header, 8 bytes or 16 with a 64-bit size, which is not part
  // of the children.
  Span moov{8, movie_.size(), true};
  if (movie_.size() >= 16 && Be32(movie_.data()) == 1) moov.begin = 16;
  size_t at = moov.begin;
  uint32_t type = 0;
  Span trak;
  std::string firstCodec;
  int tracks = 0;
  // The first usable track wins. Other video codecs are passed over, and the first of them is
  // named in the error if nothing usable follows.
  while (NextBox(movie_, at, moov.end, type, trak) && tracks < 1024) {
    if (type != Type("trak")) continue;
    ++tracks;
    std::string codec;
    const int kind = Track(trak, codec);
    if (kind == 1) return true;
    if (kind == -2) {
      movie_ = std::vector<uint8_t>();
      error = name_ + " whose sample tables hold more samples than its " + std::to_string(kIndexReadLimit >> 20) +
              " MiB index bound allows";
      return false;
    }
    if (kind == -1 && firstCodec.empty()) firstCodec = codec;
  }
  // Assigning a new vector releases the memory, which clear() would keep.
  movie_ = std::vector<uint8_t>();
  error = firstCodec.empty() ? name_ + " without a video track"
                             : name_ + " whose video is " + firstCodec + "; framelift reads MPEG-1/MPEG-2 video only";
  return false;
}

void IsoMediaVideo::StartAt(uint64_t offset) {
  next_ = 0;
  // Offset 0 starts at the first sample even if it is not marked as a key frame. Otherwise, when
  // no key frame qualifies, next_ ends up past the last sample and Next returns false.
  if (offset == 0) return;
  while (next_ < offsets_.size() && (offsets_[next_] < offset || !sync_[next_])) ++next_;
}

bool IsoMediaVideo::OffsetOfTime(double seconds, uint64_t& offset) {
  if (timescale_ == 0 || times_.size() != offsets_.size()) return false;
  // Times are kept in timescale units: 2.5 seconds at 90000 is 225000.
  const double target = seconds * timescale_;
  size_t i = 0;
  while (i < times_.size() && (static_cast<double>(times_[i]) < target || !sync_[i])) ++i;
  if (i == times_.size()) {
    // Past the end: the last key frame.
    i = times_.size();
    while (i > 0 && !sync_[i - 1]) --i;
    // The track has no key frame at all.
    if (i == 0) return false;
    --i;
  }
  offset = offsets_[i];
  return true;
}

bool IsoMediaVideo::Next(std::vector<uint8_t>& out) {
  // A failure leaves next_ and `out` as they were, because the sample is read into its own buffer
  // first and appended only when complete.
  if (next_ >= offsets_.size() || sizes_[next_] > kMaxSample) return false;
  std::vector<uint8_t> sample;
  if (!input_->ReadAt(offsets_[next_], sizes_[next_], sample)) return false;
  ++next_;
  out.insert(out.end(), sample.begin(), sample.end());
  return true;
}

}  // namespace

// Nothing is read until Open; `name` is what its error messages begin with.
std::unique_ptr<IndexedVideo> MakeIsoMediaVideo(const std::string& name) {
  return std::unique_ptr<IndexedVideo>(new IsoMediaVideo(name));
}

}  // namespace framelift::media
