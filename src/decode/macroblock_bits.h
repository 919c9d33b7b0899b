// The bit reads of one macroblock header through a copy of the slice reader kept in registers.
//
// The slice reader lives in CPictureDecoder, so every read of it through the decoder loads and
// stores its cache word and bit count: each read of a header waits on the one before through
// memory. A header reads at most kMaxMacroblockHeaderBits (macroblock_type 6, frame_motion_type 2,
// dct_type 1, quantiser_scale_code 5, four motion vectors of at most 55 bits: the vertical field
// select 1 and two components of motion_code 11, motion_residual 14 and dmvector 2 each, the marker
// bit 1, coded_block_pattern 9 + 6 for 4:4:4), so when kFastHeaderBytes follow the cache no read can
// reach the end of the data: FastMacroblockBits then gives exactly the slice reader's values and
// moves with no end test, and the status never changes. Near the end of the data the slice reader
// itself is read.
#pragma once
#include <cstdint>

#include "bitstream/slice_reader.h"

namespace framelift {

constexpr int64_t kMaxMacroblockHeaderBits = 6 + 2 + 1 + 5 + 4 * 55 + 1 + 15;
// Each load takes at most 7 new bytes and needs 8 after the cache.
constexpr int64_t kFastHeaderBytes = kMaxMacroblockHeaderBits / 8 + 16;

// The slice reader's operations used by the header's code readers, on a copy of `reader` that
// Finish hands back. Only for a header with kFastHeaderBytes after the reader's cache.
class FastMacroblockBits {
 public:
  explicit FastMacroblockBits(CSliceReader& reader) : reader_(reader), bits_(reader) {}
  FastMacroblockBits(const FastMacroblockBits&) = delete;
  FastMacroblockBits& operator=(const FastMacroblockBits&) = delete;

  uint32_t ShowBits(uint32_t n) {
    bits_.FillFast(n);
    return bits_.Peek(n);
  }
  int32_t ShowFewBits(uint32_t n) { return static_cast<int32_t>(ShowBits(n)); }
  uint32_t GetBits(uint32_t n) {
    const uint32_t value = ShowBits(n);
    bits_.Consume(n);
    return value;
  }
  uint8_t GetFewBits(uint32_t n) { return static_cast<uint8_t>(GetBits(n)); }
  void FlushBits(uint32_t n) {
    bits_.FillFast(n);
    bits_.Consume(n);
  }
  // Moves the slice reader to where the header's reads ended.
  void Finish() { reader_.MoveTo(bits_); }

 private:
  CSliceReader& reader_;
  CSliceReader bits_;
};

}  // namespace framelift
