// A CPictureDecoder (through the decoder seam) bound to hand-set headers and reading hand-built slice data, with writers for the
// macroblock syntax the slice and macroblock tests need.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "decode/decoder_seam.h"
#include "decode/picture_decoder.h"
#include "decode/store_rotation.h"
#include "support/bit_writer.h"
#include "syntax/video_headers.h"
#include "syntax/video_parser.h"

namespace framelift_test {

// Table B-1 codes by increment (index 1..33).
inline const char* AddressIncrementCode(int increment) {
  static const char* const kCodes[34] = {
      "",            "1",           "011",         "010",         "0011",        "0010",
      "00011",       "00010",       "0000111",     "0000110",     "00001011",    "00001010",
      "00001001",    "00001000",    "00000111",    "00000110",    "0000010111",  "0000010110",
      "0000010101",  "0000010100",  "0000010011",  "0000010010",  "00000100011", "00000100010",
      "00000100001", "00000100000", "00000011111", "00000011110", "00000011101", "00000011100",
      "00000011011", "00000011010", "00000011001", "00000011000"};
  return kCodes[increment];
}
constexpr const char* kEscapeCode = "00000001000";
constexpr const char* kStuffingCode = "00000001111";

// Writes one increment as escapes plus a Table B-1 code.
inline void WriteIncrement(BitWriter& w, int increment) {
  while (increment > 33) {
    w.Code(kEscapeCode);
    increment -= 33;
  }
  w.Code(AddressIncrementCode(increment));
}

// The blocks of an intra macroblock with intra_vlc_format 0: each block a DC size code (with its
// differential) and end_of_block. lumaDc is the differential of block 0 (-1, 0 or +1); all other
// differentials are 0, so every block but the first comes out flat.
inline void WriteIntraBlocks(BitWriter& w, int blockCount, int lumaDc = 0) {
  for (int i = 0; i < blockCount; ++i) {
    if (i < 4) {
      if (i == 0 && lumaDc != 0) {
        w.Code("00").Bits(lumaDc > 0 ? 1 : 0, 1);  // dct_dc_size_luminance 1
      } else {
        w.Code("100");  // dct_dc_size_luminance 0
      }
    } else {
      w.Code("00");  // dct_dc_size_chrominance 0
    }
    w.Code("10");  // end_of_block
  }
}

// The slice header without the start code: quantiser_scale_code, `extraBytes` bytes of
// extra_information_slice (each 9 bits with its extra_bit_slice), and a clear extra bit.
inline void WriteSliceHeader(BitWriter& w, uint8_t quantiserScaleCode = 8, int extraBytes = 0) {
  w.Bits(quantiserScaleCode, 5);
  for (int i = 0; i < extraBytes; ++i) w.Bits(1, 1).Bits(0x55, 8);
  w.Bits(0, 1);
}

// One intra-coded slice of an I picture: `count` macroblocks from column `column` of row `row`.
inline void WriteIntraSlice(BitWriter& w, int row, int column, int count, int blockCount = 6) {
  w.StartCode(0x101 + row);
  WriteSliceHeader(w);
  for (int i = 0; i < count; ++i) {
    WriteIncrement(w, i == 0 ? column + 1 : 1);
    w.Code("1");  // macroblock_type: intra
    WriteIntraBlocks(w, blockCount);
  }
}

class SliceBench : public DecoderSeam {
 public:
  SliceBench() = default;

  framelift::VideoHeaders& h() { return *parser.Headers(); }

  // Sets the sequence values in the (never opened) parser and allocates the stores from them.
  framelift::StatusCode Allocate(uint16_t width, uint16_t height, bool mpeg2, uint8_t chromaFormat = 1,
                                 uint8_t progressive = 1) {
    h().horizontal_size = width;
    h().vertical_size = height;
    h().chroma_format = chromaFormat;
    h().progressive_sequence = progressive;
    parser.isMpeg2 = mpeg2 ? 1 : 0;
    return Decoder().AllocateFrames(&parser, nullptr);
  }

  // Selects the store for the next picture as the top-level decoder does, and sets its type.
  void Picture(uint8_t type, uint8_t structure = 3, uint8_t secondField = 0) {
    h().picture_coding_type = type;
    h().picture_structure = structure;
    parser.secondField = secondField;
    Decoder().RotateFrames(framelift::MovesReferences(type, secondField) ? 1 : 0);
  }

  // Points the decoder's reader at the bytes of `w` (the slice data of one picture). Tests of the
  // slice and macroblock codes call the decoders directly and read through the decoder's slice
  // reader; DecodePicture attaches it again itself.
  void Feed(const BitWriter& w) { DecoderSeam::Feed(w.bytes()); }

  // Luma sample of the store the last picture was written to (frame coordinates).
  uint8_t Luma(const uint8_t* const store[3], int x, int y) const {
    return store[0][static_cast<size_t>(y) * Store().lumaWidth + x];
  }
  // Top-left luma sample of frame macroblock (column, row) of newRef.
  uint8_t MacroblockLuma(int column, int row) const {
    return Luma(Store().newRef, column * 16, row * 16);
  }

  framelift::CVideoParser parser;  // supplies the headers and flags only
  // The decoder, for the callers that drive a whole picture through it (the slice, store and output
  // tests, bench/).
  framelift::CPictureDecoder& decoder = Decoder();
};

}  // namespace framelift_test
