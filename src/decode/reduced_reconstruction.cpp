// Reconstruction of an intra picture at 1/2, 1/4 or 1/8 of its size: every block of an intra
// macroblock goes through the reduced inverse DCT (dsp/reduced_idct_dsp.h) to 4x4, 2x2 or 1x1
// samples, placed as the full-size blocks are (6.1.3, 6.3.17.1) with every distance divided by the
// factor. The coefficients are read exactly as for the full-size picture, so faults and statuses
// are the same; only the transform and the placement differ.
#include "dsp/dsp_tables.h"
#include "decode/picture_decoder.h"
#include "syntax/mpeg_codes.h"
#include "syntax/video_headers.h"

namespace framelift {

namespace {

// The frame samples of a field-DCT block pair: top and bottom hold 2n x 2n samples of one field
// each (pitch 8); d gets 2n lines of n samples, each the mean of two columns of both fields.
void JoinFields(const uint8_t* top, const uint8_t* bottom, int n, uint8_t* d, ptrdiff_t pitch) {
  for (int j = 0; j < 2 * n; ++j, d += pitch, top += 8, bottom += 8) {
    for (int k = 0; k < n; ++k) {
      d[k] = static_cast<uint8_t>((top[2 * k] + top[2 * k + 1] + bottom[2 * k] + bottom[2 * k + 1] + 2) >> 2);
    }
  }
}

}  // namespace

void MeanOfBoxes2x2(const uint8_t* source, ptrdiff_t sourcePitch, uint8_t* d, ptrdiff_t pitch, int width, int rows) {
  for (int j = 0; j < rows; ++j, d += pitch, source += 2 * sourcePitch) {
    for (int k = 0; k < width; ++k) {
      d[k] = static_cast<uint8_t>((source[2 * k] + source[2 * k + 1] + source[sourcePitch + 2 * k] +
                                   source[sourcePitch + 2 * k + 1] + 2) >> 2);
    }
  }
}

// A field-DCT block (6.1.3) holds the lines of one field, while a box of the frame spans both
// fields (which differ where the picture moves). Its block pair (top field, bottom field) is
// transformed at half the factor, to twice the samples, and each frame sample is the mean of the
// 2 x 2 samples of the two fields' lines of its box: the frame's box mean, as for the frame-DCT
// blocks. At factor 2 that half factor is the full inverse DCT.
void CPictureDecoder::ReconstructReducedMacroblock(uint32_t address, const MacroblockModes& modes) {
  const int last = blocksPerMacroblock - 1;
  if ((macroblockType[layerIndex] & kMbIntra) == 0) {
    // Nothing is predicted at the reduced size; the blocks are left zero as every kernel leaves them.
    const BlockDsp& block = GetBlockDsp();
    for (unsigned pending = codedBlocks & ((2u << last) - 1u); pending != 0; pending &= pending - 1u)
      block.clear(blocks[layerIndex][last - __builtin_ctz(pending)]);
    return;
  }
  const int shift = reduced.shift;
  const int n = 8 >> shift;  // samples per block side
  const int x = static_cast<int>(address % store.mbWidth) * 2 * n;
  const int y = static_cast<int>(address / store.mbWidth) * 2 * n;
  const bool framePicture = headers[0]->picture_structure == kFramePicture;
  const bool fieldDct = framePicture && modes.dctType != 0;
  const bool chromaFieldDct = fieldDct && codedChromaFormat != kChroma420;
  const ptrdiff_t lumaPitch = reduced.pitch[0], chromaPitch = reduced.pitch[1];
  const ptrdiff_t lumaLine = framePicture ? lumaPitch : 2 * lumaPitch;
  uint8_t* const luma = reduced.frame[0] + lumaLine * y + x;
  const int column = codedChromaFormat == kChroma444 ? x : x >> 1;
  const int top = codedChromaFormat == kChroma420 ? y >> 1 : y;
  const ptrdiff_t chromaLine = framePicture ? chromaPitch : 2 * chromaPitch;
  const ptrdiff_t chromaOrigin = chromaLine * top + column;

  const ReducedPutFn put = GetReducedIdctDsp().put[shift - 1];
  // A field-DCT block pair at half the factor: shift 1 takes the full transform and put.
  const ReducedPutFn halfPut = shift > 1 ? GetReducedIdctDsp().put[shift - 2] : nullptr;
  const InverseDctAddFn fullPut = GetIdctDsp().inverseDctPut;
  alignas(16) uint8_t fields[kMaxBlocks][64];
  for (int i = 0; i <= last; ++i) {
    const bool luminance = i < 4;
    if (luminance ? fieldDct : chromaFieldDct) {
      if (halfPut != nullptr) {
        halfPut(fields[i], 8, blocks[layerIndex][i]);
      } else {
        fullPut(fields[i], 8, blocks[layerIndex][i], idctClip, pixelClip);
      }
      continue;
    }
    uint8_t* d;
    ptrdiff_t step;
    if (luminance) {
      d = luma + n * (i & 1) + ((i & 2) != 0 ? n * lumaLine : 0);
      step = lumaLine;
    } else {
      d = reduced.frame[(i & 1) != 0 ? 2 : 1] + chromaOrigin + ((i & 8) != 0 ? n : 0) + ((i & 2) != 0 ? n * chromaLine : 0);
      step = chromaLine;
    }
    put(d, step, blocks[layerIndex][i]);
  }
  if (fieldDct) {
    // Blocks 0 and 2 are the left half's top and bottom field, 1 and 3 the right half's.
    for (int half = 0; half < 2; ++half) JoinFields(fields[half], fields[half + 2], n, luma + n * half, lumaPitch);
  }
  if (chromaFieldDct) {
    // Likewise blocks 4 and 6 (Cb), 5 and 7 (Cr), and in 4:4:4 the right halves 8 and 10, 9 and 11.
    for (int i = 4; i <= last; ++i) {
      if ((i & 2) != 0) continue;
      uint8_t* const d = reduced.frame[(i & 1) != 0 ? 2 : 1] + chromaOrigin + ((i & 8) != 0 ? n : 0);
      JoinFields(fields[i], fields[i + 2], n, d, chromaPitch);
    }
  }
}

}  // namespace framelift
