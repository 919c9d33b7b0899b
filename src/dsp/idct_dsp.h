// Inverse DCT kernels: the C++ reference and the table through which the decoder calls it.
#pragma once
#include <cstddef>
#include <cstdint>

namespace framelift {

// One 8x8 block of 64 signed 16-bit values in raster order, transformed in place: dequantised
// coefficients in, sample differences clipped to -256..255 out. idctClip points at entry 0 of a
// table indexed -512..511 (the reference clips through it; the SIMD kernels clip by saturation,
// with the same results).
using InverseDctFn = void (*)(int16_t* block, const int16_t* idctClip);

// The inverse DCT of a block and its reconstruction in one call, exactly inverseDct followed by
// BlockDsp add (d = pixelClip[v + d]) or put (intra: d = pixelClip[v + 128]) on 8 rows of 8
// samples `stride` apart; the block is left all zero, so that blocks stay zero between
// macroblocks and need no clear before their coefficients are decoded.
using InverseDctAddFn = void (*)(uint8_t* d, ptrdiff_t stride, int16_t* block, const int16_t* idctClip,
                                 const uint8_t* pixelClip);

struct IdctDsp {
  InverseDctFn inverseDct;
  InverseDctAddFn inverseDctAdd;
  InverseDctAddFn inverseDctPut;
};

// The reference: eight row passes, then eight column passes (idct_c.cpp).
void InverseDctC(int16_t* block, const int16_t* idctClip);
// Its one-dimensional passes: eight consecutive values; eight values 8 apart.
void IdctRowC(int16_t* row);
void IdctColumnC(int16_t* column, const int16_t* idctClip);
// InverseDctC, then the reference addition or put, then a clear (idct_add_c.cpp).
void InverseDctAddC(uint8_t* d, ptrdiff_t stride, int16_t* block, const int16_t* idctClip, const uint8_t* pixelClip);
void InverseDctPutC(uint8_t* d, ptrdiff_t stride, int16_t* block, const int16_t* idctClip, const uint8_t* pixelClip);

// Overrides of the x86 paths (src/dsp/x86, built with FRAMELIFT_SIMD on x86 only).
void InitIdctDspSse2(IdctDsp& dsp);
void InitIdctDspAvx2(IdctDsp& dsp);

}  // namespace framelift
