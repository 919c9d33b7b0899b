// The view of a picture reconstructed at 1/2^shift of its size, for the same chroma up-sampling,
// colour conversion and bitmap rows as the full-size picture's (dib_writer.cpp), with the geometry
// divided by the factor.
#include "output/dib_writer.h"

namespace framelift {

// A reduced sample is the mean of a box, so a reduced chroma sample sits midway between the two
// reduced luma samples its box spans, whatever the full picture's siting, within 1/(2 x factor) of a
// reduced sample: the midway (ISO/IEC 11172-2) horizontal filter applies, and the frame's vertical
// filter, since every reduced line holds both fields.
DecodedPictureView ReducedPictureView(const DecodedPictureView& full, const uint8_t* const planes[3], int shift) {
  DecodedPictureView reduced = full;
  for (int p = 0; p < 3; ++p) reduced.plane[p] = planes[p];
  reduced.isMpeg2 = 0;
  reduced.progressiveFrame = 1;
  reduced.lumaWidth = static_cast<uint16_t>(full.lumaWidth >> shift);
  reduced.lumaHeight = static_cast<uint16_t>(full.lumaHeight >> shift);
  reduced.chromaWidth = static_cast<uint16_t>(full.chromaWidth >> shift);
  reduced.chromaHeight = static_cast<uint16_t>(full.chromaHeight >> shift);
  // Rounded up, so that the reduced picture covers the whole picture: the last box may reach into
  // the macroblock padding the stores hold beyond it.
  reduced.horizontalSize = static_cast<uint16_t>((full.horizontalSize + (1 << shift) - 1) >> shift);
  reduced.verticalSize = static_cast<uint16_t>((full.verticalSize + (1 << shift) - 1) >> shift);
  return reduced;
}

}  // namespace framelift
