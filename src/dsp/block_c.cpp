// The reference block addition (ISO/IEC 13818-2 7.6.8): inverse-transformed values added to the
// prediction, or written over mid-grey for intra blocks, clipped through pixelClip; and the clear
// of a coefficient block.
#include <cstring>

#include "dsp/prediction_dsp.h"

namespace framelift {

namespace {

void AddBlock(uint8_t* d, ptrdiff_t stride, const int16_t* v, const uint8_t* clip) {
  for (int r = 0; r < 8; ++r, d += stride, v += 8) {
    for (int k = 0; k < 8; ++k) d[k] = clip[v[k] + d[k]];
  }
}

void PutBlock(uint8_t* d, ptrdiff_t stride, const int16_t* v, const uint8_t* clip) {
  for (int r = 0; r < 8; ++r, d += stride, v += 8) {
    for (int k = 0; k < 8; ++k) d[k] = clip[v[k] + 128];
  }
}

void ClearBlock(int16_t* block) { std::memset(block, 0, 64 * sizeof(int16_t)); }

}  // namespace

void FillBlockDspC(BlockDsp& dsp) {
  dsp.add = AddBlock;
  dsp.put = PutBlock;
  dsp.clear = ClearBlock;
}

}  // namespace framelift
