// The state of the slice and macroblock layer (ISO/IEC 13818-2 6.2.4-6.2.6, 7.2-7.4): what the slice
// loop, the macroblock header, the vector and coefficient readers and reconstruction hand each
// other from one syntax element to the next, and the slice reader with the bounds of its slice.
// CPictureDecoder's slice and macroblock operations work on these records, its protected bases:
// outside its members only its test seam and the macroblock layer's readers reach them.
#pragma once
#include <cstdint>

#include "bitstream/slice_reader.h"
#include "status.h"

namespace framelift {

// DC predictors of Y, Cb and Cr (7.2.1); 0 stands for mid-grey.
struct DcPredictors {
  int16_t y = 0;
  int16_t cb = 0;
  int16_t cr = 0;
};

// Per-macroblock modes kept across the macroblock loop of one slice.
struct MacroblockModes {
  uint8_t motionType = 0;                        // frame_motion_type / field_motion_type
  uint8_t motionVerticalFieldSelect[2][2] = {};  // [r][s]
  int8_t dmvector[2] = {};                       // dual prime: horizontal, vertical
  uint8_t dctType = 0;
};

struct MacroblockState {
  static constexpr int kMaxBlocks = 12;
  static constexpr uint32_t kNoAddress = 0xFFFFFFFFu;

  // The values a reset gives; macroblockType, codedBlocks, blocks and pmv are written before they
  // are read.
  void ResetMacroblockState() {
    faultFlag = 0;
    sliceVerticalPositionExtension = 0;
    for (int layer = 0; layer < 2; ++layer) {
      priorityBreakpoint[layer] = 0;
      quantiserScale[layer] = 0;
      intraSlice[layer] = 0;
    }
    writtenMacroblocks = nullptr;
    macroblockAddress = kNoAddress;
    macroblocksDecoded = macroblocksInPicture = 0;
    blocksPlaced = 0;
  }

  uint8_t faultFlag = 0;
  uint8_t sliceVerticalPositionExtension = 0;
  uint8_t macroblockType[2] = {};
  uint8_t priorityBreakpoint[2] = {};
  uint8_t quantiserScale[2] = {};
  uint8_t intraSlice[2] = {};
  // When not null, ReconstructMacroblock sets entry `address` to 1 for every macroblock whose samples
  // it replaces entirely (mbCount entries; owned by whoever sets it).
  uint8_t* writtenMacroblocks = nullptr;
  // Blocks of the macroblock being decoded that may hold non-zero coefficients, in coded_block_pattern
  // order: bit (blocksPerMacroblock - 1 - i) for block i. DecodeMacroblock sets it to the pattern
  // (all blocks when intra), SkipMacroblock clears it; every block without its bit is all zero.
  // Between macroblocks every block is all zero: ReconstructMacroblock's kernels zero each block
  // they read, and a fault mid-macroblock clears the blocks written.
  uint16_t codedBlocks = 0xFFF;
  // The address of the macroblock DecodeMacroblock reads while DecodeMacroblocks calls it; kNoAddress
  // at any other time (a direct call, as the tests make, places nothing).
  uint32_t macroblockAddress = kNoAddress;
  // Macroblocks DecodePicture reconstructed (decoded or skipped) in the picture it decoded last:
  // fewer than macroblocksInPicture when slices were lost or damaged (the media layer reads both).
  uint32_t macroblocksDecoded = 0;
  uint32_t macroblocksInPicture = 0;  // the macroblocks that picture holds
  // 1 when DecodeMacroblock has already reconstructed every block of the intra macroblock into the
  // store (each block transformed while the next was read), so that ReconstructMacroblock only
  // records the macroblock as written. That happens only where a fault part-way cannot be seen:
  // an intra frame picture into a store no picture has touched (deferredFill), on a macroblock not
  // yet written, which the deferred fill blackens unless a later slice writes it whole.
  uint8_t blocksPlaced = 0;
  alignas(16) int16_t blocks[2][kMaxBlocks][64] = {};
  int16_t pmv[2][2][2] = {};
};

struct SliceReaderState {
  void ResetSliceReaderState() {
    sliceData = nullptr;
    sliceBounded = 0;
  }

  CSliceReader sliceReader;
  uint32_t sliceReaderStart = 0;  // byte offset in the data where sliceReader was attached
  // Where the slice's bits end: the next start code prefix after its start code, byte `sliceEnd`
  // of the data at `sliceData`, found by a byte scan from byte `sliceScanFrom` and reused while the
  // slice reader is attached within [sliceScanFrom, sliceEnd]. `sliceBounded` is 0 when no prefix
  // follows (the slice ends with the data). `sliceAttachStatus` is the status the slice reader was
  // attached with.
  const uint8_t* sliceData = nullptr;
  uint32_t sliceScanFrom = 0;
  uint32_t sliceEnd = 0;
  uint8_t sliceBounded = 0;
  StatusCode sliceAttachStatus = kOk;
  // The slice reader has consumed bits of the start code that ends the slice.
  bool PastSliceEnd() const {
    return sliceBounded != 0 && sliceReader.Position() > static_cast<int64_t>(sliceEnd) * 8;
  }
};

}  // namespace framelift
