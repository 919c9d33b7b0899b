// The variable-length codes of the macroblock layer read straight from the slice reader:
// macroblock_address_increment (Table B-1), macroblock_type (Tables B-2 to B-4, ISO/IEC 11172-2
// Table B.2d), coded_block_pattern (Table B-9) and motion_code (Table B-10). Each is one lookup
// in the tables of lookup_tables.h. They are inline so that the slice and macroblock loops read
// them without a call; the CPictureDecoder members of the same codes wrap them. A code that cannot
// be read sets `fault` and leaves the reader as the members always have. `Bits` is the slice reader
// or a view of it (SliceBitsView, slice_reader.h), which has the same reads.
#pragma once
#include <cstdint>

#include "bitstream/slice_reader.h"
#include "decode/picture_decoder.h"
#include "decode/tables/lookup_tables.h"
#include "syntax/video_headers.h"

namespace framelift {

// No picture holds more macroblocks (4095 x 4095); stops a run of escapes from overflowing.
constexpr int32_t kMaxAddressIncrement = 4096 * 4096;

// Table B-1 with macroblock_escape and macroblock_stuffing; 1 on a fault.
template <typename Bits>
FRAMELIFT_ALWAYS_INLINE int32_t ReadAddressIncrement(Bits& in, bool& fault) {
  int32_t total = 0;
  for (;;) {
    const MacroblockCode e = kAddressIncrementCodes.entry[in.ShowBits(11)];
    if (e.length != 0 && e.value < kIncrementEscape) {
      in.FlushBits(e.length);
      return total + e.value;
    }
    if (e.value == kIncrementStuffing) {
      in.FlushBits(11);
    } else if (e.value == kIncrementEscape && total < kMaxAddressIncrement) {
      total += 33;
      in.FlushBits(11);
    } else {
      fault = true;
      return 1;
    }
  }
}

// A Table B-3 or B-4 code from a 6-bit peek; a peek of 0 begins no code.
template <typename Bits>
FRAMELIFT_ALWAYS_INLINE uint8_t ReadMacroblockTypeCode(Bits& in, const MacroblockTypeCodes& codes, bool& fault) {
  const MacroblockCode e = codes.entry[in.ShowFewBits(6)];
  if (e.length == 0) {
    fault = true;
    return 0;
  }
  in.FlushBits(e.length);
  return e.value;
}

// macroblock_type of a picture of `pictureCodingType`.
template <typename Bits>
FRAMELIFT_ALWAYS_INLINE uint8_t ReadMacroblockType(Bits& in, uint8_t pictureCodingType, bool& fault) {
  switch (pictureCodingType) {
    case kIntraCoded:  // Table B-2
      if (in.GetFewBits(1) != 0) return kMbIntra;
      if (in.GetFewBits(1) == 0) fault = true;
      return kMbQuant | kMbIntra;
    case kPredictiveCoded:  // Table B-3
      return ReadMacroblockTypeCode(in, kMacroblockTypePCodes, fault);
    case kBidirectionallyCoded:  // Table B-4
      return ReadMacroblockTypeCode(in, kMacroblockTypeBCodes, fault);
    case kDcIntraCoded:  // ISO/IEC 11172-2 Table B.2d: D pictures have one code, "1"
      if (in.GetFewBits(1) == 0) fault = true;
      return kMbIntra;
    default:
      fault = true;
      return 0;
  }
}

// Table B-9 from a 9-bit peek; 0 on a fault.
template <typename Bits>
FRAMELIFT_ALWAYS_INLINE int32_t ReadCodedBlockPattern(Bits& in, bool& fault) {
  const MacroblockCode e = kCodedBlockPatternCodes.entry[in.ShowBits(9)];
  if (e.length == 0) {
    fault = true;
    return 0;
  }
  in.FlushBits(e.length);
  return e.value;
}

// Table B-10: the one-bit code "1" is 0; otherwise the magnitude by the 9-bit peek after the
// leading 0, then the sign bit. 0 on a fault.
template <typename Bits>
FRAMELIFT_ALWAYS_INLINE int32_t ReadMotionCode(Bits& in, bool& fault) {
  if (in.GetFewBits(1) != 0) return 0;
  const MotionCode e = kMotionCodes.entry[in.ShowBits(9)];
  if (e.length == 0) {
    fault = true;
    return 0;
  }
  in.FlushBits(e.length);
  return in.GetFewBits(1) != 0 ? -e.value : e.value;
}

}  // namespace framelift
