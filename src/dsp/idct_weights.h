// The constants of the integer 8x8 inverse DCT (ISO/IEC 13818-2 Annex A, Chen-Wang factorisation),
// shared by the reference (idct_c.cpp) and the SIMD kernels (x86/idct_*.cpp), which must give the
// same bits. Constants only: safe to include from files built for another instruction set.
#pragma once
#include <cstdint>

namespace framelift {

// 2048 * sqrt(2) * cos(k * pi / 16), rounded.
constexpr int32_t kIdctW1 = 2841;
constexpr int32_t kIdctW2 = 2676;
constexpr int32_t kIdctW3 = 2408;
constexpr int32_t kIdctW5 = 1609;
constexpr int32_t kIdctW6 = 1108;
constexpr int32_t kIdctW7 = 565;

// 256 / sqrt(2), rounded: the odd part's butterflies are scaled by (181 * s + 128) >> 8.
constexpr int32_t kIdctSqrtHalf = 181;

// Row pass: the DC and coefficient 4 enter scaled by 2048 with a bias of 128, results >> 8.
constexpr int32_t kIdctRowDcScale = 2048;
constexpr int32_t kIdctRowBias = 128;
constexpr int kIdctRowShift = 8;
// Column pass: scaled by 256 with a bias of 8192, rotations rounded (+4) >> 3, results >> 14.
constexpr int32_t kIdctColumnDcScale = 256;
constexpr int32_t kIdctColumnBias = 8192;
constexpr int kIdctColumnShift = 14;

}  // namespace framelift
