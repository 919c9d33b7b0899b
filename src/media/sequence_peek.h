// A quick look at the first sequence header and its extensions, for the values the bitmap does not
// carry: MPEG-1 or MPEG-2 syntax, the coded size and the display size of the sequence display
// extension.
#pragma once
#include <cstddef>
#include <cstdint>

namespace framelift::media {

struct SequencePeek {
  bool found = false;            // a whole sequence header was found
  uint8_t aspectRatioInformation = 0;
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
