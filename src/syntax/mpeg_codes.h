// The MPEG video syntax values that the decoder and the media layer share: start codes
// (ISO/IEC 13818-2 Table 6-1, ISO/IEC 11172-2 2.4.2), extension_start_code_identifier values
// (Table 6-2) and chroma_format (Table 6-5). Picture types and structures are in picture_coding.h.
#pragma once
#include <cstdint>

namespace framelift {

// The byte that follows the 00 00 01 prefix.
constexpr uint8_t kPictureStartCode = 0x00;
constexpr uint8_t kFirstSliceStartCode = 0x01;
constexpr uint8_t kLastSliceStartCode = 0xAF;
constexpr uint8_t kUserDataStartCode = 0xB2;
constexpr uint8_t kSequenceHeaderCode = 0xB3;
constexpr uint8_t kSequenceErrorCode = 0xB4;
constexpr uint8_t kExtensionStartCode = 0xB5;
constexpr uint8_t kSequenceEndCode = 0xB7;
constexpr uint8_t kGroupStartCode = 0xB8;
// System start codes and stream_id values (ISO/IEC 13818-1 Table 2-18): the program stream
// demultiplexer and the test that tells a stream from a multiplex.
constexpr uint8_t kProgramEndCode = 0xB9;
constexpr uint8_t kPackStartCode = 0xBA;
constexpr uint8_t kSystemHeaderStartCode = 0xBB;  // also the first stream_id with a PES_packet_length
constexpr uint8_t kVideoStream0Code = 0xE0;        // stream_id of video streams 0 to 15
constexpr uint8_t kVideoStream15Code = 0xEF;

// The 32-bit word of a start code as a bit reader sees it: 00 00 01 xx.
constexpr uint32_t StartCodeWord(uint8_t code) { return 0x100u | code; }

// extension_start_code_identifier
constexpr uint8_t kSequenceExtensionId = 1;
constexpr uint8_t kSequenceDisplayExtensionId = 2;
constexpr uint8_t kQuantMatrixExtensionId = 3;
constexpr uint8_t kCopyrightExtensionId = 4;
constexpr uint8_t kSequenceScalableExtensionId = 5;
constexpr uint8_t kPictureDisplayExtensionId = 7;
constexpr uint8_t kPictureCodingExtensionId = 8;
constexpr uint8_t kPictureSpatialScalableExtensionId = 9;
constexpr uint8_t kPictureTemporalScalableExtensionId = 10;

// chroma_format
constexpr uint8_t kChroma420 = 1;
constexpr uint8_t kChroma422 = 2;
constexpr uint8_t kChroma444 = 3;

// matrix_coefficients (Table 6-9)
constexpr uint8_t kMatrixBt709 = 1;         // ITU-R BT.709
constexpr uint8_t kMatrixBt470SystemBG = 5;  // ITU-R BT.470-2 System B, G: the BT.601 row, MPEG-1's matrix

}  // namespace framelift
