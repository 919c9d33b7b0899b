// The reference reconstruction of one block: the inverse DCT (idct_c.cpp), then the addition to
// the prediction or the put over mid-grey (ISO/IEC 13818-2 7.6.8) through pixelClip, as block_c.cpp
// does them, then the clear that leaves the block ready for the next macroblock.
#include <cstring>

#include "dsp/idct_dsp.h"

namespace framelift {

void InverseDctAddC(uint8_t* d, ptrdiff_t stride, int16_t* block, const int16_t* idctClip, const uint8_t* pixelClip) {
  InverseDctC(block, idctClip);
  const int16_t* v = block;
  for (int r = 0; r < 8; ++r, d += stride, v += 8) {
    for (int k = 0; k < 8; ++k) d[k] = pixelClip[v[k] + d[k]];
  }
  std::memset(block, 0, 64 * sizeof(int16_t));
}

void InverseDctPutC(uint8_t* d, ptrdiff_t stride, int16_t* block, const int16_t* idctClip, const uint8_t* pixelClip) {
  InverseDctC(block, idctClip);
  const int16_t* v = block;
  for (int r = 0; r < 8; ++r, d += stride, v += 8) {
    for (int k = 0; k < 8; ++k) d[k] = pixelClip[v[k] + 128];
  }
  std::memset(block, 0, 64 * sizeof(int16_t));
}

}  // namespace framelift
