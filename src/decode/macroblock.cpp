// Macroblock layer of CPictureDecoder (6.2.5): macroblock header, modes, skipped macroblocks, and the
// members for the variable-length codes macroblock_address_increment, macroblock_type and
// coded_block_pattern (read by the inline readers of macroblock_codes.h).
#include <cstring>

#include "dsp/dsp_tables.h"
#include "decode/macroblock_bits.h"
#include "decode/macroblock_codes.h"
#include "decode/motion_vector_reader.h"
#include "decode/picture_decoder.h"
#include "decode/tables/lookup_tables.h"
#include "decode/tables/macroblock_tables.h"
#include "syntax/mpeg_codes.h"
#include "syntax/video_headers.h"

namespace framelift {

// The inline readers below work on the decoder's slice and macroblock state (its protected bases)
// as its members do.
struct MacroblockLayerAccess {
  static MacroblockState& State(CPictureDecoder& d) { return d; }
  static CSliceReader& Reader(CPictureDecoder& d) { return d.sliceReader; }
};

namespace {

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

// 6.2.5.1 macroblock_modes: macroblock_type, then frame_motion_type / field_motion_type and
// dct_type where present. A macroblock_type that cannot be read sets faultFlag.
template <typename Bits>
FRAMELIFT_ALWAYS_INLINE void ReadMacroblockModes(CPictureDecoder& d, Bits& in, MacroblockModes& modes) {
  MacroblockState& mb = MacroblockLayerAccess::State(d);
  const VideoHeaders& h = d.Headers();
  const bool framePicture = h.picture_structure == kFramePicture;

  bool fault = false;
  const uint8_t type = ReadMacroblockType(in, h.picture_coding_type, fault);
  mb.macroblockType[d.LayerIndex()] = type;
  if (fault) {
    mb.faultFlag = 1;
    return;
  }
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

// 6.2.5 the macroblock header after the address increment: macroblock_modes, quantiser_scale_code,
// the motion vectors, the marker bit of concealment vectors and coded_block_pattern. Returns the
// pattern (every block for an intra macroblock), or -1 with faultFlag set where a code could not be
// read; the reads stop there.
template <typename Bits>
FRAMELIFT_ALWAYS_INLINE int32_t ReadMacroblockHeader(CPictureDecoder& d, Bits& in, MacroblockModes& modes) {
  MacroblockState& mb = MacroblockLayerAccess::State(d);
  const VideoHeaders& h = d.Headers();
  const bool framePicture = h.picture_structure == kFramePicture;

  ReadMacroblockModes(d, in, modes);
  if (mb.faultFlag != 0) return -1;
  const uint8_t type = mb.macroblockType[d.LayerIndex()];
  const MotionFormat format = DeriveMotionFormat(modes.motionType, framePicture);

  if ((type & kMbQuant) != 0) {
    mb.quantiserScale[d.LayerIndex()] = QuantiserScale(in.GetFewBits(5), d.IsMpeg2(), h.q_scale_type);
  }

  const bool intra = (type & kMbIntra) != 0;
  const bool concealment = intra && h.concealment_motion_vectors != 0;
  bool fault = false;
  if ((type & kMbMotionForward) != 0 || concealment) {
    if (d.IsMpeg2() != 0) {
      ReadMotionVectors(in, mb.pmv, modes.dmvector, modes.motionVerticalFieldSelect, 0, format.motionVectorCount,
                        format.mvFormat, h.f_code[0][0] - 1, h.f_code[0][1] - 1, format.dualPrime, format.mvScale,
                        fault);
    } else {
      ReadMotionVector(in, mb.pmv[0][0], nullptr, modes.dmvector, h.forward_f_code - 1, h.forward_f_code - 1, 0, 0,
                       h.full_pel_forward_vector, fault);
    }
    if (fault) {
      mb.faultFlag = 1;
      return -1;
    }
  }
  if ((type & kMbMotionBackward) != 0) {
    if (d.IsMpeg2() != 0) {
      ReadMotionVectors(in, mb.pmv, modes.dmvector, modes.motionVerticalFieldSelect, 1, format.motionVectorCount,
                        format.mvFormat, h.f_code[1][0] - 1, h.f_code[1][1] - 1, 0, format.mvScale, fault);
    } else {
      ReadMotionVector(in, mb.pmv[0][1], nullptr, modes.dmvector, h.backward_f_code - 1, h.backward_f_code - 1, 0, 0,
                       h.full_pel_backward_vector, fault);
    }
    if (fault) {
      mb.faultFlag = 1;
      return -1;
    }
  }
  if (concealment) in.FlushBits(1);  // marker_bit

  int32_t cbp = 0;
  if ((type & kMbPattern) != 0) {
    cbp = ReadCodedBlockPattern(in, fault);
    if (fault) mb.faultFlag = 1;
    // 6.2.5.3 coded_block_pattern_1 / coded_block_pattern_2 for 4:2:2 and 4:4:4.
    if (d.CodedChromaFormat() == kChroma422) {
      cbp = (cbp << 2) | in.GetFewBits(2);
    } else if (d.CodedChromaFormat() == kChroma444) {
      cbp = (cbp << 6) | in.GetFewBits(6);
    }
  } else if (intra) {
    cbp = (1 << d.BlocksPerMacroblock()) - 1;
  }
  return mb.faultFlag != 0 ? -1 : cbp;
}

// The header read from the slice reader itself, near the end of the data (rare: out of line).
FRAMELIFT_SLICE_READER_COLD int32_t ReadMacroblockHeaderExact(CPictureDecoder& d, MacroblockModes& modes) {
  return ReadMacroblockHeader(d, MacroblockLayerAccess::Reader(d), modes);
}

// Block i is coded when bit (blockCount - 1 - i) of the pattern is set (6.3.17.4): every block of
// an intra macroblock, the coded blocks of another read from the pattern's highest set bit down.
// That loop visits the set bits only: a test per block of the pattern is a branch on the
// picture's content, mispredicted often. Every block is all zero here (ReconstructMacroblock
// leaves them so). Returns the index of the last block read; after a fault (faultFlag) the
// blocks up to it are the ones that may hold coefficients.
FRAMELIFT_ALWAYS_INLINE int DecodeBlocks(CPictureDecoder& d, bool intra, int32_t cbp, MacroblockModes& modes,
                                         DcPredictors& dcPred) {
  const MacroblockState& mb = MacroblockLayerAccess::State(d);
  const int blockCount = d.BlocksPerMacroblock();
  if (intra && d.IsMpeg2() != 0) {
    CPictureDecoder::MacroblockPlacement placement;
    const bool place = d.PlaceIntraWhileReading(modes.dctType, placement);
    return d.DecodeMpeg2IntraBlocks(dcPred, place ? &placement : nullptr);
  }
  if (intra) {
    for (int i = 0; i < blockCount; ++i) {
      d.DecodeMpeg1IntraBlock(static_cast<uint8_t>(i), dcPred);
      if (mb.faultFlag != 0) return i;
    }
    return blockCount - 1;
  }
  if (d.IsMpeg2() != 0) return d.DecodeMpeg2NonIntraBlocks(static_cast<uint32_t>(cbp));
  int last = -1;
  for (uint32_t pending = static_cast<uint32_t>(cbp); pending != 0;) {
    const int bit = 31 - __builtin_clz(pending);
    pending ^= 1u << bit;
    last = blockCount - 1 - bit;
    d.DecodeMpeg1NonIntraBlock(static_cast<uint8_t>(last));
    if (mb.faultFlag != 0) return last;
  }
  return last;
}

// The predictors after a macroblock that decoded without a fault.
FRAMELIFT_ALWAYS_INLINE void ResetPredictors(CPictureDecoder& d, const VideoHeaders& h, uint8_t type,
                                             MacroblockModes& modes, DcPredictors& dcPred) {
  MacroblockState& mb = MacroblockLayerAccess::State(d);
  const bool intra = (type & kMbIntra) != 0;
  const bool concealment = intra && h.concealment_motion_vectors != 0;
  // 7.2.1: the DC predictors are reset by every non-intra macroblock.
  if (!intra) dcPred = DcPredictors();
  // 7.6.3.4: an intra macroblock without concealment vectors resets every vector predictor.
  if (intra && !concealment) {
    for (auto& r : mb.pmv)
      for (auto& s : r) s[0] = s[1] = 0;
  }
  // 7.6.3.5: a P macroblock without motion compensation has a zero vector from the field of the
  // same parity (field pictures) or the frame.
  if (h.picture_coding_type == kPredictiveCoded && (type & (kMbIntra | kMbMotionForward)) == 0) {
    mb.pmv[0][0][0] = mb.pmv[0][0][1] = 0;
    mb.pmv[1][0][0] = mb.pmv[1][0][1] = 0;
    if (h.picture_structure == kFramePicture) {
      modes.motionType = kMotionFrame;
    } else {
      modes.motionType = kMotionField;
      modes.motionVerticalFieldSelect[0][0] = h.picture_structure == kBottomField ? 1 : 0;
    }
  }
}

}  // namespace

int32_t CPictureDecoder::DecodeMacroblock(MacroblockModes& modes, DcPredictors& dcPred) {
  CSliceReader& in = sliceReader;
  const VideoHeaders& h = *headers[0];

  int32_t cbp;
  if (in.BytesAfterCache() >= kFastHeaderBytes) {
    FastMacroblockBits bits(in);
    cbp = ReadMacroblockHeader(*this, bits, modes);
    bits.Finish();
  } else {
    cbp = ReadMacroblockHeaderExact(*this, modes);
  }
  if (cbp < 0) return 0;
  const uint8_t type = macroblockType[layerIndex];
  const bool intra = (type & kMbIntra) != 0;
  codedBlocks = static_cast<uint16_t>(cbp);

  const int last = DecodeBlocks(*this, intra, cbp, modes, dcPred);
  if (faultFlag != 0) {
    // Every block is all zero between macroblocks: clear the ones this macroblock touched.
    for (int k = 0; k <= last; ++k) ClearBlock(k);
    return 0;
  }

  if (h.picture_coding_type == kDcIntraCoded) in.GetFewBits(1);  // end_of_macroblock of a D picture

  ResetPredictors(*this, h, type, modes, dcPred);
  return 1;
}

void CPictureDecoder::DecodeMacroblockModes(MacroblockModes& modes) { ReadMacroblockModes(*this, sliceReader, modes); }

uint8_t CPictureDecoder::DecodeMacroblockType() {
  bool fault = false;
  const uint8_t type = ReadMacroblockType(sliceReader, headers[0]->picture_coding_type, fault);
  if (fault) faultFlag = 1;
  return type;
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
  bool fault = false;
  const int32_t increment = ReadAddressIncrement(sliceReader, fault);
  if (fault) faultFlag = 1;
  return increment;
}

int32_t CPictureDecoder::GetCodedBlockPattern() {
  bool fault = false;
  const int32_t cbp = ReadCodedBlockPattern(sliceReader, fault);
  if (fault) faultFlag = 1;
  return cbp;
}

}  // namespace framelift
