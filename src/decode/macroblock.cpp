// Macroblock layer of CPictureDecoder (6.2.5): macroblock header, modes, skipped macroblocks, and the
// variable-length codes macroblock_address_increment, macroblock_type and coded_block_pattern.
#include <cstring>

#include "decode/dsp/dsp_tables.h"
#include "decode/picture_decoder.h"
#include "decode/tables/lookup_tables.h"
#include "decode/tables/macroblock_tables.h"
#include "syntax/video_headers.h"

namespace framelift {

namespace {

// No picture holds more macroblocks (4095 x 4095); stops a run of escapes from overflowing.
constexpr int32_t kMaxAddressIncrement = 4096 * 4096;

// Values derived from the motion type of one macroblock (6.3.17.1, Tables 6-17 and 6-18).
struct MotionFormat {
  int motionVectorCount;
  int mvFormat;  // 1 frame, 0 field
  int dualPrime;
  int mvScale;
};

inline MotionFormat DeriveMotionFormat(int motionType, bool framePicture) {
  MotionFormat f;
  if (framePicture) {
    f.motionVectorCount = motionType == kMotionField ? 2 : 1;
    f.mvFormat = motionType == kMotionFrame ? 1 : 0;
  } else {
    f.motionVectorCount = motionType == kMotion16x8 ? 2 : 1;
    f.mvFormat = 0;
  }
  f.dualPrime = motionType == kMotionDualPrime ? 1 : 0;
  f.mvScale = f.mvFormat == 0 && framePicture ? 1 : 0;
  return f;
}

// A Table B-3 or B-4 code from a 6-bit peek; a peek of 0 begins no code and sets faultFlag.
inline uint8_t ReadMacroblockTypeCode(CSliceReader& in, const MacroblockTypeCodes& codes, uint8_t& faultFlag) {
  const MacroblockCode e = codes.entry[in.ShowFewBits(6)];
  if (e.length == 0) {
    faultFlag = 1;
    return 0;
  }
  in.FlushBits(e.length);
  return e.value;
}

}  // namespace

int32_t CPictureDecoder::DecodeMacroblock(MacroblockModes& modes, DcPredictors& dcPred) {
  CSliceReader& in = sliceReader;
  const VideoHeaders& h = *headers[0];
  const bool framePicture = h.picture_structure == kFramePicture;

  DecodeMacroblockModes(modes);
  if (faultFlag != 0) return 0;
  const uint8_t type = macroblockType[layerIndex];
  const MotionFormat format = DeriveMotionFormat(modes.motionType, framePicture);

  if ((type & kMbQuant) != 0) {
    quantiserScale[layerIndex] = QuantiserScale(in.GetFewBits(5), isMpeg2[0], h.q_scale_type);
  }

  const bool intra = (type & kMbIntra) != 0;
  const bool concealment = intra && h.concealment_motion_vectors != 0;
  if ((type & kMbMotionForward) != 0 || concealment) {
    if (isMpeg2[0] != 0) {
      MotionVectors(modes.dmvector, modes.motionVerticalFieldSelect, 0, format.motionVectorCount,
                    format.mvFormat, h.f_code[0][0] - 1, h.f_code[0][1] - 1, format.dualPrime,
                    format.mvScale);
    } else {
      MotionVector(pmv[0][0], modes.dmvector, h.forward_f_code - 1, h.forward_f_code - 1, 0, 0,
                   h.full_pel_forward_vector);
    }
    if (faultFlag != 0) return 0;
  }
  if ((type & kMbMotionBackward) != 0) {
    if (isMpeg2[0] != 0) {
      MotionVectors(modes.dmvector, modes.motionVerticalFieldSelect, 1, format.motionVectorCount,
                    format.mvFormat, h.f_code[1][0] - 1, h.f_code[1][1] - 1, 0, format.mvScale);
    } else {
      MotionVector(pmv[0][1], modes.dmvector, h.backward_f_code - 1, h.backward_f_code - 1, 0, 0,
                   h.full_pel_backward_vector);
    }
    if (faultFlag != 0) return 0;
  }
  if (concealment) in.FlushBits(1);  // marker_bit

  const int blockCount = blocksPerMacroblock;
  int32_t cbp = 0;
  if ((type & kMbPattern) != 0) {
    cbp = GetCodedBlockPattern();
    // 6.2.5.3 coded_block_pattern_1 / coded_block_pattern_2 for 4:2:2 and 4:4:4.
    if (codedChromaFormat == 2) {
      cbp = (cbp << 2) | in.GetFewBits(2);
    } else if (codedChromaFormat == 3) {
      cbp = (cbp << 6) | in.GetFewBits(6);
    }
  } else if (intra) {
    cbp = (1 << blockCount) - 1;
  }
  if (faultFlag != 0) return 0;
  codedBlocks = static_cast<uint16_t>(cbp);

  // Block i is coded when bit (blockCount - 1 - i) of the pattern is set (6.3.17.4). Every block
  // is all zero here (ReconstructMacroblock leaves them so); a fault leaves them so as well.
  for (int i = 0; i < blockCount; ++i) {
    if (((cbp >> (blockCount - 1 - i)) & 1) == 0) continue;
    const uint8_t blockIndex = static_cast<uint8_t>(i);
    if (intra) {
      if (isMpeg2[0] != 0) {
        DecodeMpeg2IntraBlock(blockIndex, dcPred);
      } else {
        DecodeMpeg1IntraBlock(blockIndex, dcPred);
      }
    } else if (isMpeg2[0] != 0) {
      DecodeMpeg2NonIntraBlock(blockIndex);
    } else {
      DecodeMpeg1NonIntraBlock(blockIndex);
    }
    if (faultFlag != 0) {
      for (int k = 0; k <= i; ++k) ClearBlock(k);
      return 0;
    }
  }

  if (h.picture_coding_type == kDcIntraCoded) in.GetFewBits(1);  // end_of_macroblock of a D picture

  // 7.2.1: the DC predictors are reset by every non-intra macroblock.
  if (!intra) dcPred = DcPredictors();
  // 7.6.3.4: an intra macroblock without concealment vectors resets every vector predictor.
  if (intra && !concealment) {
    for (auto& r : pmv)
      for (auto& s : r) s[0] = s[1] = 0;
  }
  // 7.6.3.5: a P macroblock without motion compensation has a zero vector from the field of the
  // same parity (field pictures) or the frame.
  if (h.picture_coding_type == kPredictiveCoded && (type & (kMbIntra | kMbMotionForward)) == 0) {
    pmv[0][0][0] = pmv[0][0][1] = 0;
    pmv[1][0][0] = pmv[1][0][1] = 0;
    if (framePicture) {
      modes.motionType = kMotionFrame;
    } else {
      modes.motionType = kMotionField;
      modes.motionVerticalFieldSelect[0][0] = h.picture_structure == kBottomField ? 1 : 0;
    }
  }
  return 1;
}

void CPictureDecoder::DecodeMacroblockModes(MacroblockModes& modes) {
  CSliceReader& in = sliceReader;
  const VideoHeaders& h = *headers[0];
  const bool framePicture = h.picture_structure == kFramePicture;

  macroblockType[layerIndex] = 0;
  macroblockType[layerIndex] = DecodeMacroblockType();
  if (faultFlag != 0) return;
  const uint8_t type = macroblockType[layerIndex];

  // 6.2.5.1 macroblock_modes: frame_motion_type / field_motion_type.
  if ((type & (kMbMotionForward | kMbMotionBackward)) != 0) {
    modes.motionType = framePicture && h.frame_pred_frame_dct != 0 ? kMotionFrame : in.GetFewBits(2);
  } else if ((type & kMbIntra) != 0 && h.concealment_motion_vectors != 0) {
    modes.motionType = framePicture ? kMotionFrame : kMotionField;
  } else {
    modes.motionType = 0;
  }
  modes.dctType = framePicture && h.frame_pred_frame_dct == 0 && (type & (kMbIntra | kMbPattern)) != 0
                      ? in.GetFewBits(1)
                      : 0;
}

uint8_t CPictureDecoder::DecodeMacroblockType() {
  CSliceReader& in = sliceReader;
  switch (headers[0]->picture_coding_type) {
    case kIntraCoded:  // Table B-2
      if (in.GetFewBits(1) != 0) return kMbIntra;
      if (in.GetFewBits(1) == 0) faultFlag = 1;
      return kMbQuant | kMbIntra;
    case kPredictiveCoded:  // Table B-3
      return ReadMacroblockTypeCode(in, kMacroblockTypePCodes, faultFlag);
    case kBidirectionallyCoded:  // Table B-4
      return ReadMacroblockTypeCode(in, kMacroblockTypeBCodes, faultFlag);
    case kDcIntraCoded:  // ISO/IEC 11172-2 Table B.2d: D pictures have one code, "1"
      if (in.GetFewBits(1) == 0) faultFlag = 1;
      return kMbIntra;
    default:
      faultFlag = 1;
      return 0;
  }
}

void CPictureDecoder::SkipMacroblock(DcPredictors& dcPred, MacroblockModes& modes) {
  const VideoHeaders& h = *headers[0];
  codedBlocks = 0;  // the blocks are all zero already
  dcPred = DcPredictors();
  // 7.6.6 Skipped macroblocks.
  if (h.picture_coding_type == kPredictiveCoded) {
    pmv[0][0][0] = pmv[0][0][1] = 0;
    pmv[1][0][0] = pmv[1][0][1] = 0;
  }
  if (h.picture_structure == kFramePicture) {
    modes.motionType = kMotionFrame;
  } else {
    const uint8_t sameParity = h.picture_structure == kBottomField ? 1 : 0;
    modes.motionType = kMotionField;
    modes.motionVerticalFieldSelect[0][0] = sameParity;
    modes.motionVerticalFieldSelect[0][1] = sameParity;
  }
  // The other flags stay those of the previous macroblock: a skipped B macroblock repeats its
  // prediction directions.
  macroblockType[layerIndex] &= static_cast<uint8_t>(~kMbIntra);
}

void CPictureDecoder::ClearBlock(int i) { GetBlockDsp().clear(blocks[layerIndex][i]); }

int32_t CPictureDecoder::GetMacroblockAddressIncrement() {
  CSliceReader& in = sliceReader;
  int32_t total = 0;
  for (;;) {
    const MacroblockCode e = kAddressIncrementCodes.entry[in.ShowBits(11)];
    if (e.value == kIncrementStuffing) {
      in.FlushBits(11);
    } else if (e.value == kIncrementEscape && total < kMaxAddressIncrement) {
      total += 33;
      in.FlushBits(11);
    } else if (e.length == 0 || e.value == kIncrementEscape) {
      faultFlag = 1;
      return 1;
    } else {
      in.FlushBits(e.length);
      return total + e.value;
    }
  }
}

int32_t CPictureDecoder::GetCodedBlockPattern() {
  CSliceReader& in = sliceReader;
  const MacroblockCode e = kCodedBlockPatternCodes.entry[in.ShowBits(9)];
  if (e.length == 0) {
    faultFlag = 1;
    return 0;
  }
  in.FlushBits(e.length);
  return e.value;
}

}  // namespace framelift
