// Tables B-10 motion_code and B-11 dmvector of ISO/IEC 13818-2, expanded for fixed-size peeks.
#include "decode/tables/lookup_tables.h"
#include "decode/tables/motion_tables.h"

namespace framelift {

// Table B-10, codes 01s, 001s, 0001s: 9-bit peek after the leading 0, v >= 64, index v >> 6.
// Columns: {|motion_code|, length after the leading 0 without the sign bit}.
constexpr MotionVlc kMotionCodeShort[8] = {
    {0, 0}, {3, 3}, {2, 2}, {2, 2}, {1, 1}, {1, 1}, {1, 1}, {1, 1},
};

// Table B-10, codes 0000 11s to 0000 011s: v 24..63, index v >> 3.
// Columns: {|motion_code|, length after the leading 0 without the sign bit}.
constexpr MotionVlc kMotionCodeMiddle[8] = {
    {0, 0}, {0, 0}, {0, 0}, {7, 6}, {6, 6}, {5, 6}, {4, 5}, {4, 5},
};

// Table B-10, codes 0000 0101 1s to 0000 0011 00s: v 12..23, index v - 12.
// Columns: {|motion_code|, length after the leading 0 without the sign bit}.
constexpr MotionVlc kMotionCodeLong[12] = {
    {16, 9}, {15, 9}, {14, 9}, {13, 9}, {12, 9}, {11, 9},
    {10, 8}, {10, 8}, {9, 8},  {9, 8},  {8, 8},  {8, 8},
};

// Table B-11 dmvector: 2-bit peek, index v ("0" is 0, "10" is +1, "11" is -1).
// Columns: {dmvector, code length}.
constexpr MotionVlc kDmvector[4] = {
    {0, 1}, {0, 1}, {1, 2}, {-1, 2},
};


// --- One-lookup table (lookup_tables.h) for the 9-bit peek after the leading 0; v < 12 begins no
// code (length 0).
namespace {

constexpr MotionCodes BuildMotion() {
  MotionCodes t{};
  for (uint32_t v = 0; v < 512; ++v) {
    if (v >= 64) {
      t.entry[v] = MotionCode{kMotionCodeShort[v >> 6].value, kMotionCodeShort[v >> 6].length};
    } else if (v >= 24) {
      t.entry[v] = MotionCode{kMotionCodeMiddle[v >> 3].value, kMotionCodeMiddle[v >> 3].length};
    } else if (v >= 12) {
      t.entry[v] = MotionCode{kMotionCodeLong[v - 12].value, kMotionCodeLong[v - 12].length};
    } else {
      t.entry[v] = MotionCode{0, 0};
    }
  }
  return t;
}

constexpr bool EveryCodeHasALength(const MotionCodes& t) {
  for (uint32_t v = 12; v < 512; ++v)
    if (t.entry[v].length == 0) return false;
  return true;
}

}  // namespace

constexpr MotionCodes kMotionCodes = BuildMotion();
static_assert(EveryCodeHasALength(kMotionCodes), "length 0 must mean no code");

}  // namespace framelift
