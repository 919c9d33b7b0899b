// A quick look at the first sequence header and its extensions, for the values the bitmap does not
// carry (MPEG-1 or MPEG-2 syntax, the coded size and the display size of the sequence display
// extension), and for what a stream the library gave no picture from holds.
#pragma once
#include <cstddef>
#include <cstdint>

#include "syntax/mpeg_codes.h"

namespace framelift::media {

struct SequencePeek {
  bool found = false;            // a whole sequence header was found
  uint8_t aspectRatioInformation = 0;
  uint8_t frameRateCode = 0;
  uint32_t bitRate = 0;          // bit_rate_value with bit_rate_extension, units of 400 bit/s; 0 when cut
  uint8_t chromaFormat = kChroma420;  // sequence extension; 4:2:0 for MPEG-1
  bool progressiveSequence = true;  // sequence extension; MPEG-1 pictures are progressive
  bool isMpeg2 = false;          // a sequence extension follows the sequence header
  // horizontal_size and vertical_size, with the sequence extension's two high bits of each.
  uint16_t horizontalSize = 0;
  uint16_t verticalSize = 0;
  uint16_t displayHorizontalSize = 0;  // sequence display extension; 0 when absent
  uint16_t displayVerticalSize = 0;
};

// Reads the first sequence header (0x1B3) and the extensions up to the next picture, group or
// sequence header. Never reads outside [data, data + size).
SequencePeek PeekSequence(const uint8_t* data, size_t size);

}  // namespace framelift::media
