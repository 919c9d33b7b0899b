// The bit reads of one macroblock header through a copy of the slice reader kept in registers.
//
// The slice reader lives in CPictureDecoder, so every read of it through the decoder loads and
// stores its cache word and bit count: each read of a header waits on the one before through
// memory. A header reads at most kMaxMacroblockHeaderBits (macroblock_type 6, frame_motion_type 2,
// dct_type 1, quantiser_scale_code 5, four motion vectors of at most 55 bits: the vertical field
// select 1 and two components of motion_code 11, motion_residual 14 and dmvector 2 each, the marker
// bit 1, coded_block_pattern 9 + 6 for 4:4:4), so when kFastHeaderBytes follow the cache no read can
// reach the end of the data: the header is then read through a view of the slice reader
// (SliceBitsView, slice_reader.h), with no end test. Near the end of the data the slice reader
// itself is read.
#pragma once
#include <cstdint>

#include "bitstream/slice_reader.h"

namespace framelift {

constexpr int64_t kMaxMacroblockHeaderBits = 6 + 2 + 1 + 5 + 4 * 55 + 1 + 15;
// Each load takes at most 7 new bytes and needs 8 after the cache.
constexpr int64_t kFastHeaderBytes = kMaxMacroblockHeaderBits / 8 + 16;

// The header's code readers read a view of the slice reader (macroblock_codes.h). Only for a header
// with kFastHeaderBytes after the reader's cache.
using FastMacroblockBits = SliceBitsView;

}  // namespace framelift
