// A quick look at the first sequence header and its extensions, for the values the bitmap does not
// carry: MPEG-1 or MPEG-2 syntax and the display size of the sequence display extension.
#pragma once
#include <cstddef>
#include <cstdint>

namespace framelift::media {

struct SequencePeek {
  bool found = false;            // a whole sequence header was found
  uint8_t aspectRatioInformation = 0;
  bool isMpeg2 = false;          // a sequence extension follows the sequence header
  uint16_t displayHorizontalSize = 0;  // sequence display extension; 0 when absent
  uint16_t displayVerticalSize = 0;
};

// Reads the first sequence header (0x1B3) and the extensions up to the next picture, group or
// sequence header. Never reads outside [data, data + size).
SequencePeek PeekSequence(const uint8_t* data, size_t size);

}  // namespace framelift::media
