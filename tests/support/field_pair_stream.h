// A test stream of one intra frame made of two field pictures (ISO/IEC 13818-2 6.1.1.2), every block
// flat: the reduced decode's field-pair case, shared by its tests at the core and the media layer.
#pragma once
#include <cstdint>
#include <vector>

#include "decode/slice_bench.h"
#include "support/bit_writer.h"
#include "support/header_writer.h"
#include "support/macroblock_writer.h"

namespace framelift_test {

// 4:2:0, `width` x 64, interlaced: an I field, then a field of `secondType` (1 I; 2 P with all its
// macroblocks intra), each of two slices of width / 16 macroblocks. blockValues(parity, k) gives
// the six flat block values (WriteFlatIntraBlocks) of macroblock k of field `parity`, in raster
// order.
template <typename BlockValues>
std::vector<uint8_t> FlatIntraFieldPair(int width, int secondType, BlockValues blockValues) {
  BitWriter w;
  SequenceHeaderParams sequence;
  sequence.horizontal_size = static_cast<uint16_t>(width);
  sequence.vertical_size = 64;
  WriteSequenceHeader(w, sequence);
  SequenceExtensionParams extension;
  extension.progressive_sequence = 0;
  WriteSequenceExtension(w, extension);
  WriteGopHeader(w);
  const int columns = width / 16;
  for (int parity = 0; parity < 2; ++parity) {
    PictureHeaderParams header;
    header.picture_coding_type = static_cast<uint8_t>(parity == 0 ? 1 : secondType);
    WritePictureHeader(w, header);
    PictureCodingExtensionParams coding;
    if (header.picture_coding_type == 2) coding.f_code[0][0] = coding.f_code[0][1] = 1;
    coding.picture_structure = static_cast<uint8_t>(parity + 1);
    coding.frame_pred_frame_dct = 0;
    coding.progressive_frame = 0;
    WritePictureCodingExtension(w, coding);
    for (int row = 0; row < 2; ++row) {
      w.StartCode(0x101 + row);
      WriteSliceHeader(w);
      DcPredictorState pred;
      for (int column = 0; column < columns; ++column) {
        WriteIncrement(w, 1);
        w.Code(header.picture_coding_type == 1 ? "1" : "0001 1");  // intra (Tables B-2, B-3)
        WriteFlatIntraBlocks(w, blockValues(parity, row * columns + column), pred);
      }
    }
  }
  w.StartCode(0x1B7);
  return w.bytes();
}

}  // namespace framelift_test
