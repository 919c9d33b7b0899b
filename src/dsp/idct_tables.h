// Constant terms of the reference inverse DCT (idct_c.cpp) for a block whose coefficients are all
// zero but the DC and coefficient 63 (which mismatch control, ISO/IEC 13818-2 7.4.4, sets to 1 or
// -1 in about half of the coded blocks), so that such a block takes a short path with the same
// results; the kernels' tests compare it with the reference for every DC value.
#pragma once
#include <cstdint>

namespace framelift {

// Each column pass of such a block starts from c = Store16(8 * DC) in row 0 and the row pass's
// result for coefficient 63 in row 7; output sample (r, k) is ((256 * c + 8192 + h) >> 14) with h
// the column pass's other terms, which equals (c + 32 + (h >> 8)) >> 6 because 256 * c is a
// multiple of 256. The table holds h >> 8.
// Rows: coefficient 63 = -1, 0, +1; 64 values each in raster order (row r, column k).
alignas(32) inline constexpr int16_t kIdctLastCoefficientTerms[3][64] = {
    // k:  0    1    2    3    4    5    6    7
    {     -1,   1,  -3,   3,  -4,   2,  -2,   0,   // -1, row 0
           1,  -5,   7,  -9,   8,  -8,   4,  -2,
          -3,   7, -11,  12, -13,  10,  -8,   2,
           2,  -9,  12, -16,  15, -13,   8,  -3,
          -3,   8, -13,  15, -16,  12,  -9,   2,
           2,  -8,  10, -13,  12, -11,   7,  -3,
          -2,   4,  -8,   8,  -9,   7,  -5,   1,
           0,  -2,   2,  -4,   3,  -3,   1,  -1},
    {},                                              // 0: only the DC, a flat block
    {      0,  -2,   2,  -4,   3,  -3,   1,  -1,   // +1, row 0
          -2,   4,  -8,   8,  -9,   7,  -5,   1,
           2,  -8,  10, -13,  12, -11,   7,  -3,
          -3,   8, -13,  15, -16,  12,  -9,   2,
           2,  -9,  12, -16,  15, -13,   8,  -3,
          -3,   7, -11,  12, -13,  10,  -8,   2,
           1,  -5,   7,  -9,   8,  -8,   4,  -2,
          -1,   1,  -3,   3,  -4,   2,  -2,   0},
};

}  // namespace framelift
