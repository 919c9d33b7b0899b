// What the output stage reads of a decoded picture: its planes, their size and row pitch, and the
// sequence values the conversion follows. A read-only view; the picture decoder makes it
// (CPictureDecoder::OutputView) and the output stage never sees the decoder.
#pragma once
#include <cstdint>

namespace framelift {

struct DecodedPictureView {
  // Y, Cb, Cr at the picture's first line; null when there is no store to convert.
  const uint8_t* plane[3] = {};
  // The planes' sizes in samples and lines; each plane's row pitch equals its width.
  uint16_t lumaWidth = 0, lumaHeight = 0;
  uint16_t chromaWidth = 0, chromaHeight = 0;
  // The coded picture size and chroma_format the stores were allocated for (the first sequence
  // header's), never a later header's: the conversion stays within the stores and the bitmap.
  uint16_t horizontalSize = 0, verticalSize = 0;
  uint8_t chromaFormat = 0;
  uint8_t progressiveFrame = 1;  // of the picture (ISO/IEC 13818-2 6.3.10); 1 for MPEG-1
  uint8_t matrixCoefficients = 0;  // as the stream signals it (6.3.6); 5 for MPEG-1
  uint8_t isMpeg2 = 0;  // chooses the horizontal chroma siting
};

}  // namespace framelift
