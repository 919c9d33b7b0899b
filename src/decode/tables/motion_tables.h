// Code tables of the motion vectors: Tables B-10 (motion_code) and B-11 (dmvector) of ISO/IEC 13818-2.
//
// Like the macroblock tables they are split by the number of leading zeros, so that one fixed-size
// peek, a few threshold tests and one index find every code; the entry's length is then flushed.
// Entries that no peek value in their range can reach hold length 0.
#pragma once
#include <cstdint>

namespace framelift {

struct MotionVlc {
  int8_t value;
  uint8_t length;  // code length in bits
};

// Table B-10 motion_code magnitudes, for a 9-bit peek v taken after the leading 0 of the code (the
// one-bit code "1" is motion_code 0). Lengths count the bits after that leading 0, sign excluded;
// v < 12 is invalid.
extern const MotionVlc kMotionCodeShort[8];    // v 64..511, index v >> 6: magnitudes 1..3
extern const MotionVlc kMotionCodeMiddle[8];   // v 24..63, index v >> 3: magnitudes 4..7
extern const MotionVlc kMotionCodeLong[12];    // v 12..23, index v - 12: magnitudes 8..16

// Table B-11 dmvector for a 2-bit peek, index v.
extern const MotionVlc kDmvector[4];

}  // namespace framelift
