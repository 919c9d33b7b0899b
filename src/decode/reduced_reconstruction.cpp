// Reconstruction of an intra picture at 1/2, 1/4 or 1/8 of its size: every block of an intra
// macroblock goes through the reduced inverse DCT (dsp/reduced_idct_dsp.h) to 4x4, 2x2 or 1x1
// samples, placed as the full-size blocks are (6.1.3, 6.3.17.1) with every distance divided by the
// factor: a field-DCT block on every other line, a field picture's lines two frame lines apart;
// then the two fields' samples of a field-DCT macroblock are averaged line pair by line pair.
// The coefficients are read exactly as for the full-size picture, so faults and statuses are the
// same; only the transform and the placement differ.
#include "decode/dsp/dsp_tables.h"
#include "decode/picture_decoder.h"
#include "syntax/video_headers.h"

namespace framelift {

namespace {

// Each pair of lines (2k, 2k + 1) of `rows` lines of `width` samples made their rounded mean.
void MeanOfLinePairs(uint8_t* d, ptrdiff_t pitch, int width, int rows) {
  for (int r = 0; r + 1 < rows; r += 2, d += 2 * pitch) {
    for (int x = 0; x < width; ++x) {
      const uint8_t mean = static_cast<uint8_t>((d[x] + d[x + pitch] + 1) >> 1);
      d[x] = d[x + pitch] = mean;
    }
  }
}

}  // namespace

void MeanOfFieldLinePairs(uint8_t* plane, ptrdiff_t pitch, int width, int rows) {
  MeanOfLinePairs(plane, pitch, width, rows);
}

void CPictureDecoder::ReconstructReducedMacroblock(uint32_t address, const MacroblockModes& modes) {
  const int last = blocksPerMacroblock - 1;
  if ((macroblockType[layerIndex] & kMbIntra) == 0) {
    // Nothing is predicted at the reduced size; the blocks are left zero as every kernel leaves them.
    const BlockDsp& block = GetBlockDsp();
    for (unsigned pending = codedBlocks & ((2u << last) - 1u); pending != 0; pending &= pending - 1u)
      block.clear(blocks[layerIndex][last - __builtin_ctz(pending)]);
    return;
  }
  const int shift = reducedShift;
  const int n = 8 >> shift;  // samples per block side
  const int x = static_cast<int>(address % mbWidth) * 2 * n;
  const int y = static_cast<int>(address / mbWidth) * 2 * n;
  const bool framePicture = headers[0]->picture_structure == kFramePicture;
  const bool fieldDct = framePicture && modes.dctType != 0;
  const ptrdiff_t lumaPitch = reducedPitch[0], chromaPitch = reducedPitch[1];
  const ptrdiff_t lumaLine = framePicture ? lumaPitch : 2 * lumaPitch;
  uint8_t* const luma = reducedFrame[0] + lumaLine * y + x;
  const ptrdiff_t lumaStep = fieldDct ? 2 * lumaPitch : lumaLine;
  const ptrdiff_t lumaLower = fieldDct ? lumaLine : n * lumaLine;
  const int column = codedChromaFormat == 3 ? x : x >> 1;
  const int top = codedChromaFormat == 1 ? y >> 1 : y;
  const bool chromaFieldDct = fieldDct && codedChromaFormat != 1;
  const ptrdiff_t chromaLine = framePicture ? chromaPitch : 2 * chromaPitch;
  const ptrdiff_t chromaOrigin = chromaLine * top + column;
  const ptrdiff_t chromaStep = chromaFieldDct ? 2 * chromaPitch : chromaLine;
  const ptrdiff_t chromaLower = chromaFieldDct ? chromaLine : n * chromaLine;

  const ReducedPutFn put = GetReducedIdctDsp().put[shift - 1];
  for (int i = 0; i <= last; ++i) {
    uint8_t* d;
    ptrdiff_t step;
    if (i < 4) {
      d = luma + n * (i & 1) + ((i & 2) != 0 ? lumaLower : 0);
      step = lumaStep;
    } else {
      d = reducedFrame[(i & 1) != 0 ? 2 : 1] + chromaOrigin + ((i & 8) != 0 ? n : 0) + ((i & 2) != 0 ? chromaLower : 0);
      step = chromaStep;
    }
    put(d, step, blocks[layerIndex][i]);
  }
  // A field-DCT block's samples are means over lines of one field, placed on every other line. A
  // frame's box mean spans both fields (a picture with motion differs between them): each pair of
  // lines gets the mean of the two fields' samples, as a box filter of the full-size frame has.
  if (fieldDct) {
    MeanOfLinePairs(luma, lumaPitch, 2 * n, 2 * n);
    if (chromaFieldDct) {
      const int chromaColumns = codedChromaFormat == 3 ? 2 * n : n;
      for (int c = 1; c < 3; ++c) MeanOfLinePairs(reducedFrame[c] + chromaOrigin, chromaPitch, chromaColumns, 2 * n);
    }
  }
}

}  // namespace framelift
