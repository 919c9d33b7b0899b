// The stream handed to the library, chosen so that its last picture (the one shown) is intact:
// the elementary stream goes through SeekStart (a start at a sequence header and an intra
// picture) and is cut after the pictures asked for (PictureCutter). When damage reported by the
// demultiplexer reaches the last picture (damage.h), the search goes on: a new stream starts at
// the next sequence header and is cut after its first intra frame, until one is intact, within
// kSearchIntraFrames intra frames or a quarter of the input (kSearchShare; kSearchUnknownSizeInput
// bytes when its size is not known) read after the first stream, whichever comes first. Then the
// first stream judged that holds an intact picture is handed on cut after its last intact picture
// (an earlier picture than asked for, but intact);
// failing that, the least damaged stream seen (the first of those equally damaged), reported
// damaged.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "media/damage.h"
#include "media/seek_start.h"
#include "media/stream_cut.h"

namespace framelift::media {

// A file with 1 % packet loss may hold one intact intra frame in 17: 64 finds one in almost every
// such file and costs a few MiB of reading.
constexpr int kSearchIntraFrames = 64;
constexpr uint64_t kSearchShare = 4;  // at most 1/kSearchShare of the input read while searching
// The input read while searching when its size is not known (a pipe): a quarter of a 256 MiB file.
constexpr uint64_t kSearchUnknownSizeInput = uint64_t{64} << 20;

// The damage of a stream handed on.
struct StreamDamage {
  DamageList ranges;                           // of its bytes
  PictureDamage last = PictureDamage::kIntact;  // of its last picture
};

class StreamSearch {
 public:
  // `pictures` and `firstIntraFrame` as ReadRequest's (pictures < 1: no cut, no search);
  // `inputSize`: bytes of the input, 0 when not known; without `searchIntact` the first stream is
  // handed on whatever its damage (no search).
  StreamSearch(int pictures, bool firstIntraFrame, uint64_t inputSize, bool searchIntact = true);

  // The next bytes of the elementary stream, `position` the input read so far. `damage`: every
  // loss reported so far, at offsets of the elementary stream from the first byte pushed. Appends
  // to `stream`, and once Found(), leaves the stream chosen in it.
  void Push(const uint8_t* data, size_t size, const DamageList& damage, uint64_t position,
            std::vector<uint8_t>& stream);
  bool Found() const { return found_; }
  // Reading stops before the elementary stream ends: leaves the least damaged stream judged so far
  // (none: empty) in `stream`.
  void Stop(std::vector<uint8_t>& stream);
  // The elementary stream ends (`position`: the input read): leaves the stream chosen (perhaps
  // empty) in `stream`.
  void Finish(const DamageList& damage, uint64_t position, std::vector<uint8_t>& stream);

  const SeekStart& Start() const { return start_; }
  const StreamDamage& Damage() const { return damage_; }

 private:
  void Scan(const DamageList& damage, uint64_t position, std::vector<uint8_t>& stream);
  // Judges the stream cut at `cut`: true when it is the one handed on (left in `stream`).
  bool Judge(const DamageList& damage, uint64_t position, size_t cut, bool atEnd, std::vector<uint8_t>& stream);
  bool Exhausted(uint64_t position) const;
  void Restart(size_t cut, std::vector<uint8_t>& stream);

  int pictures_;
  bool firstIntraFrame_;
  uint64_t inputSize_;
  bool searchIntact_;
  SeekStart start_;
  PictureCutter cutter_;
  uint64_t pushed_ = 0;  // elementary stream bytes pushed
  bool found_ = false;
  StreamDamage damage_;
  // The least damaged stream judged so far.
  bool haveBest_ = false;
  std::vector<uint8_t> best_;
  StreamDamage bestDamage_;
  // The first stream judged that holds an intact picture, cut after the last one.
  bool havePrefix_ = false;
  std::vector<uint8_t> prefix_;
  StreamDamage prefixDamage_;
  int intraFramesSearched_ = 0;
  uint64_t searchFrom_ = 0;  // input read when the first stream was judged
};

}  // namespace framelift::media
