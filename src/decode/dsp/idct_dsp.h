// Inverse DCT kernels: the C++ reference and the table through which the decoder calls it.
#pragma once
#include <cstdint>

namespace framelift {

// One 8x8 block of 64 signed 16-bit values in raster order, transformed in place: dequantised
// coefficients in, sample differences clipped to -256..255 out. idctClip points at entry 0 of a
// table indexed -512..511 (the reference clips through it; the SIMD kernels clip by saturation,
// with the same results).
using InverseDctFn = void (*)(int16_t* block, const int16_t* idctClip);

struct IdctDsp {
  InverseDctFn inverseDct;
};

// The reference: eight row passes, then eight column passes (idct_c.cpp).
void InverseDctC(int16_t* block, const int16_t* idctClip);
// Its one-dimensional passes: eight consecutive values; eight values 8 apart.
void IdctRowC(int16_t* row);
void IdctColumnC(int16_t* column, const int16_t* idctClip);

// Overrides of the x86 paths; they leave the table as it is when the file was built without the
// instruction set.
void InitIdctDspSse2(IdctDsp& dsp);
void InitIdctDspAvx2(IdctDsp& dsp);

}  // namespace framelift
