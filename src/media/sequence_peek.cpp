// Reading aspect_ratio_information and the sequence display extension from the first sequence header.
#include "media/sequence_peek.h"

#include "media/start_code.h"

namespace framelift::media {

// Parses the first sequence header in a memory buffer, then walks the start codes after it to
// merge in what the sequence and display extensions add. Each length check comes before the reads
// it covers, so truncated input leaves the remaining fields at their defaults; without a complete
// header, found stays false.
SequencePeek PeekSequence(const uint8_t* data, size_t size) {
  SequencePeek peek;
  if (data == nullptr) return peek;
  size_t at = FindStartCode(data, size, 0);
  while (at < size && data[at + 3] != kSequenceHeaderCode) at = FindStartCode(data, size, at + 3);
  // 6.2.2.1: horizontal_size (12 bits), vertical_size (12), aspect_ratio_information (4), ...
  if (at >= size || at + 8 > size) return peek;
  peek.found = true;
  // The two 12-bit sizes share the middle byte: 2D 02 40 gives 0x2D0 = 720 and 0x240 = 576.
  peek.horizontalSize = static_cast<uint16_t>(data[at + 4] << 4 | data[at + 5] >> 4);
  peek.verticalSize = static_cast<uint16_t>((data[at + 5] & 15) << 8 | data[at + 6]);
  peek.aspectRatioInformation = data[at + 7] >> 4;
  peek.frameRateCode = data[at + 7] & 15;
  if (at + 11 <= size) peek.bitRate = uint32_t{data[at + 8]} << 10 | uint32_t{data[at + 9]} << 2 | data[at + 10] >> 6;
  for (at = FindStartCode(data, size, at + 3); at < size; at = FindStartCode(data, size, at + 3)) {
    const uint8_t code = data[at + 3];
    if (code == kPictureStartCode || code == kGroupStartCode || code == kSequenceHeaderCode ||
        code == kSequenceEndCode)
      break;
    if (code != kExtensionStartCode || at + 4 >= size) continue;
    const uint8_t* p = data + at + 4;
    const size_t left = size - (at + 4);
    const uint8_t id = p[0] >> 4;
    if (id == kSequenceExtensionId) {
      // Set before the length check, so an extension cut after its first byte still marks the
      // stream as MPEG-2.
      peek.isMpeg2 = true;
      // 6.2.2.3: id (4), profile_and_level (8), progressive_sequence (1), chroma_format (2),
      // horizontal_size_extension (2), vertical_size_extension (2), bit_rate_extension (12).
      if (left < 3) continue;
      peek.progressiveSequence = (p[1] >> 3 & 1) != 0;
      peek.chromaFormat = p[1] >> 1 & 3;
      // The two extension bits straddle p[1] and p[2] and land above the 12 bits already stored:
      // an extension of 1 adds 4096.
      peek.horizontalSize = static_cast<uint16_t>(peek.horizontalSize | ((p[1] & 1) << 1 | p[2] >> 7) << 12);
      peek.verticalSize = static_cast<uint16_t>(peek.verticalSize | (p[2] >> 5 & 3) << 12);
      // Five bits of p[2] and seven of p[3] form the 12 high bits, above the 18-bit value from the
      // header.
      if (left >= 4 && peek.bitRate != 0) peek.bitRate |= (uint32_t{p[2] & 0x1Fu} << 7 | p[3] >> 1) << 18;
    } else if (id == kSequenceDisplayExtensionId) {
      // 6.2.2.4: id (4), video_format (3), colour_description (1), [3 colour bytes],
      // display_horizontal_size (14), marker_bit (1), display_vertical_size (14).
      const size_t sizes = (p[0] & 1) ? 4 : 1;
      if (left < sizes + 4) continue;
      const uint32_t bits = uint32_t{p[sizes]} << 24 | uint32_t{p[sizes + 1]} << 16 |
                            uint32_t{p[sizes + 2]} << 8 | p[sizes + 3];
      // From the top, the 32 bits hold 14 of width, the marker (bit 17), 14 of height and 3
      // unused.
      peek.displayHorizontalSize = static_cast<uint16_t>(bits >> 18);
      peek.displayVerticalSize = static_cast<uint16_t>((bits >> 3) & 0x3FFF);
    }
  }
  return peek;
}

}  // namespace framelift::media
