// Code tables of the macroblock header: Tables B-1, B-3, B-4, B-9 and 7-6 of ISO/IEC 13818-2.
//
// Each variable-length table is split by the number of leading zeros of its codes, so that one
// fixed-size peek, a few threshold tests and one index find every code; the entry's length is then
// flushed. Entries that no peek value in their range can reach hold length 0.
#pragma once
#include <cstdint>

namespace framelift {

struct MacroblockVlc {
  uint8_t value;
  uint8_t length;  // code length in bits
};

// Table B-1 macroblock_address_increment; an 11-bit peek v >= 1024 is the one-bit code for 1, and
// v < 24 is macroblock_escape (8), macroblock_stuffing (15) or invalid.
extern const MacroblockVlc kAddressIncrementShort[16];  // v 128..1023, index v >> 6
extern const MacroblockVlc kAddressIncrementLong[104];  // v 24..127, index v - 24

// Tables B-3 and B-4 macroblock_type; a 6-bit peek of 0 is invalid.
extern const MacroblockVlc kMacroblockTypePShort[8];   // v 8..63, index v >> 3
extern const MacroblockVlc kMacroblockTypePLong[8];    // v 1..7, index v
extern const MacroblockVlc kMacroblockTypeBShort[16];  // v 8..63, index v >> 2
extern const MacroblockVlc kMacroblockTypeBLong[8];    // v 1..7, index v

// Table B-9 coded_block_pattern; a 9-bit peek of 0 is invalid.
extern const MacroblockVlc kCodedBlockPatternShort[32];   // v 128..511, index v >> 4
extern const MacroblockVlc kCodedBlockPatternMiddle[64];  // v 8..127, index v >> 1
extern const MacroblockVlc kCodedBlockPatternLong[8];     // v 1..7, index v

// Table 7-6: quantiser_scale for q_scale_type 1, indexed by quantiser_scale_code.
extern const uint8_t kNonLinearQuantiserScale[32];

// quantiser_scale for a quantiser_scale_code (7.4.2.2): Table 7-6 or twice the code for MPEG-2 by
// q_scale_type; ISO/IEC 11172-2 uses the code itself. Shared by slice and macroblock headers.
inline uint8_t QuantiserScale(uint8_t code, uint8_t isMpeg2, uint8_t qScaleType) {
  if (isMpeg2 == 0) return code;
  return qScaleType != 0 ? kNonLinearQuantiserScale[code & 31] : static_cast<uint8_t>(code << 1);
}

}  // namespace framelift
