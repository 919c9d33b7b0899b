// The reference reduced inverse DCT (reduced_idct_dsp.h): two passes of small matrix products in
// 32-bit integers, the definition that the SIMD kernels of src/dsp/x86 reproduce bit for bit.
#include <cstring>

#include "dsp/reduced_idct_dsp.h"

namespace framelift {

namespace {

inline int16_t Saturate16(int32_t v) {
  if (v > 32767) return 32767;
  if (v < -32768) return -32768;
  return static_cast<int16_t>(v);
}

inline uint8_t OverGrey(int32_t v) {
  v += 128;
  return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}

// n x n samples from rows and columns 0..n-1 of the block, weights[u][m] (reduced_idct_dsp.h).
template <int n>
void ReducedPut(uint8_t* d, ptrdiff_t stride, int16_t* block, const int16_t (*weights)[n]) {
  int16_t t[n][n];
  for (int r = 0; r < n; ++r) {
    for (int k = 0; k < n; ++k) {
      int32_t sum = 1 << (kReducedRowShift - 1);
      for (int u = 0; u < n; ++u) sum += int32_t{block[8 * r + u]} * weights[u][k];
      t[r][k] = Saturate16(sum >> kReducedRowShift);
    }
  }
  for (int m = 0; m < n; ++m, d += stride) {
    for (int k = 0; k < n; ++k) {
      int32_t sum = 1 << (kReducedColumnShift - 1);
      for (int v = 0; v < n; ++v) sum += int32_t{t[v][k]} * weights[v][m];
      d[k] = OverGrey(sum >> kReducedColumnShift);
    }
  }
  std::memset(block, 0, 64 * sizeof(int16_t));
}

}  // namespace

void ReducedPut4x4C(uint8_t* d, ptrdiff_t stride, int16_t* block) { ReducedPut<4>(d, stride, block, kReducedWeights4); }

void ReducedPut2x2C(uint8_t* d, ptrdiff_t stride, int16_t* block) { ReducedPut<2>(d, stride, block, kReducedWeights2); }

void ReducedPut1x1C(uint8_t* d, ptrdiff_t, int16_t* block) {
  d[0] = OverGrey((int32_t{block[0]} + 4) >> 3);
  std::memset(block, 0, 64 * sizeof(int16_t));
}

void FillReducedIdctDspC(ReducedIdctDsp& dsp) {
  dsp.put[0] = ReducedPut4x4C;
  dsp.put[1] = ReducedPut2x2C;
  dsp.put[2] = ReducedPut1x1C;
}

}  // namespace framelift
