// The block clear on AVX2: four 32-byte stores.
//
// This file is compiled with -mavx2 and called only on CPUs that run AVX2; it includes nothing
// but the intrinsics, so that no inline function compiled for AVX2 can be shared with other files.
#include "dsp/prediction_dsp.h"

#include <immintrin.h>

namespace framelift {

namespace {

void ClearBlockAvx2(int16_t* block) {
  const __m256i zero = _mm256_setzero_si256();
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(block), zero);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(block + 16), zero);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(block + 32), zero);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(block + 48), zero);
}

}  // namespace

void InitBlockDspAvx2(BlockDsp& dsp) { dsp.clear = ClearBlockAvx2; }

}  // namespace framelift
