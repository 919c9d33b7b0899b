// Tables B-10 motion_code and B-11 dmvector of ISO/IEC 13818-2, expanded for fixed-size peeks.
#include "decode/tables/motion_tables.h"

namespace framelift {

// Table B-10, codes 01s, 001s, 0001s: 9-bit peek after the leading 0, v >= 64, index v >> 6.
// Columns: {|motion_code|, length after the leading 0 without the sign bit}.
const MotionVlc kMotionCodeShort[8] = {
    {0, 0}, {3, 3}, {2, 2}, {2, 2}, {1, 1}, {1, 1}, {1, 1}, {1, 1},
};

// Table B-10, codes 0000 11s to 0000 011s: v 24..63, index v >> 3.
// Columns: {|motion_code|, length after the leading 0 without the sign bit}.
const MotionVlc kMotionCodeMiddle[8] = {
    {0, 0}, {0, 0}, {0, 0}, {7, 6}, {6, 6}, {5, 6}, {4, 5}, {4, 5},
};

// Table B-10, codes 0000 0101 1s to 0000 0011 00s: v 12..23, index v - 12.
// Columns: {|motion_code|, length after the leading 0 without the sign bit}.
const MotionVlc kMotionCodeLong[12] = {
    {16, 9}, {15, 9}, {14, 9}, {13, 9}, {12, 9}, {11, 9},
    {10, 8}, {10, 8}, {9, 8},  {9, 8},  {8, 8},  {8, 8},
};

// Table B-11 dmvector: 2-bit peek, index v ("0" is 0, "10" is +1, "11" is -1).
// Columns: {dmvector, code length}.
const MotionVlc kDmvector[4] = {
    {0, 1}, {0, 1}, {1, 2}, {-1, 2},
};

}  // namespace framelift
