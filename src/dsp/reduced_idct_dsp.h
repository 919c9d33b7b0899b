// Reduced inverse DCT kernels: an 8x8 block of dequantised intra coefficients to 4x4, 2x2 or 1x1
// samples (factor 2, 4 or 8), put over mid-grey into a smaller plane. The C++ reference, the
// constants every path shares, and the table through which the reduced decode calls them.
#pragma once
#include <cstddef>
#include <cstdint>

namespace framelift {

// Reduced transforms by log2 of the factor: 1 (4x4 of 8x8), 2 (2x2), 3 (1x1, the DC alone).
constexpr int kReducedShifts = 3;

// The block's samples at the reduced size, put over mid-grey and clipped to 0..255: n rows of n
// samples `stride` apart at d (n = 8 >> shift). The whole block (all 64 values) is left zero.
using ReducedPutFn = void (*)(uint8_t* d, ptrdiff_t stride, int16_t* block);

struct ReducedIdctDsp {
  ReducedPutFn put[kReducedShifts];  // index shift - 1
};

// The samples approximate the full inverse DCT (ISO/IEC 13818-2 Annex A) averaged over each
// factor x factor box. Only the coefficients of the low frequencies the smaller grid can carry
// enter (rows and columns 0..8/factor-1); for each of them the weight is exactly the box average
// of its basis function, so a block of those coefficients alone comes out as the box-filtered full
// transform up to rounding (docs/reduced_idct.md gives the measured accuracy).
//
// Weights in units of 2^-14: entry [u][m] is C(u)/2 times the mean of cos((2x + 1) u pi / 16) over
// the box m (x = f m .. f m + f - 1, f the factor), C(0) = 1/sqrt(2), C(u) = 1 otherwise.
// Each pass is out = (sum of coefficient * weight + 2^(s-1)) >> s in 32 bits, with s = 13 for the
// row pass (its results kept as 16-bit values, saturated, twice the sample scale) and s = 15 for
// the column pass; then + 128, clipped to 0..255. Factor 8 is (DC + 4) >> 3, + 128, clipped:
// exactly the full transform's flat block for a block of the DC alone.
inline constexpr int kReducedRowShift = 13;
inline constexpr int kReducedColumnShift = 15;
alignas(16) inline constexpr int16_t kReducedWeights4[4][4] = {
    // m:  0      1      2      3
    {5793, 5793, 5793, 5793},      // u = 0
    {7423, 3075, -3075, -7423},    // u = 1
    {5352, -5352, -5352, 5352},    // u = 2
    {2607, -6293, 6293, -2607},    // u = 3
};
alignas(16) inline constexpr int16_t kReducedWeights2[2][2] = {
    {5793, 5793},    // u = 0
    {5249, -5249},   // u = 1
};

// The references (reduced_idct_c.cpp).
void ReducedPut4x4C(uint8_t* d, ptrdiff_t stride, int16_t* block);
void ReducedPut2x2C(uint8_t* d, ptrdiff_t stride, int16_t* block);
void ReducedPut1x1C(uint8_t* d, ptrdiff_t stride, int16_t* block);
void FillReducedIdctDspC(ReducedIdctDsp& dsp);

// Overrides of the x86 paths (src/dsp/x86, built with FRAMELIFT_SIMD on x86 only).
void InitReducedIdctDspSse2(ReducedIdctDsp& dsp);
void InitReducedIdctDspAvx2(ReducedIdctDsp& dsp);

}  // namespace framelift
