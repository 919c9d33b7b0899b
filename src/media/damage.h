// Damage in a gathered video elementary stream: the byte ranges that came from damaged packets (a
// continuity_counter gap or transport_error_indicator, ISO/IEC 13818-1 2.4.3.2-2.4.3.3; a PES
// packet shorter or longer than its PES_packet_length; a packet cut by the end of the input), and
// how damage reaches a picture through its references (ISO/IEC 13818-2 7.6).
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace framelift::media {

// Bytes [begin, end) that are not what the encoder wrote; begin == end marks bytes lost at that
// point (what stood there, perhaps whole pictures, is gone).
struct ByteRange {
  uint64_t begin = 0;
  uint64_t end = 0;
  bool operator==(const ByteRange& other) const { return begin == other.begin && end == other.end; }
};
using DamageList = std::vector<ByteRange>;

// Which bytes of a filter's output came from which of its input, for filters that keep runs of
// their input in order (SeekStart, TimeStart): each entry says that the output from `out` on
// (up to the next entry) is the input from `in` on.
class OffsetMap {
 public:
  // The `size` bytes appended at output offset `out` came from input offset `in`.
  void Note(uint64_t out, uint64_t in, uint64_t size);
  // The input ranges as output ranges of an output of `outSize` bytes, appended to `to`. Input
  // bytes that were not kept are left out; a loss among them is placed where the output resumes.
  void Translate(const DamageList& input, uint64_t outSize, DamageList& to) const;
  // The input offset of output byte `out` (of the byte after the last run, for its end).
  uint64_t InputOf(uint64_t out) const;
  void Clear() { runs_.clear(); }

 private:
  struct Run {
    uint64_t out, in, size;
  };
  std::vector<Run> runs_;
};

// How far damage reaches the last picture of a stream (the one the library shows).
enum class PictureDamage {
  kIntact,
  kReferences,  // its own bytes are whole; a picture it is predicted from is not
  kOwnBytes,    // it lost bytes itself
};

// Follows the pictures of the `size` bytes at `stream` (a frame, or the two fields of a frame, as
// one) through their references: an I frame is damaged only by its own bytes, a P frame also by
// the I or P frame before it, a B frame by the two before it; a loss of bytes damages every
// reference from there on until an intact I frame. Returns the damage of the last picture.
PictureDamage LastPictureDamage(const uint8_t* stream, size_t size, const DamageList& damage);

// Where the stream may be cut so that its last picture is the last intact one (the end of that
// frame's bytes); 0 when no picture is intact.
size_t LastIntactCut(const uint8_t* stream, size_t size, const DamageList& damage);

// The intra frames (I frame pictures, or field pairs whose first field is an I field) of the
// `size` bytes at `stream`.
int CountIntraFrames(const uint8_t* stream, size_t size);

}  // namespace framelift::media
