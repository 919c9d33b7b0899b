// Whether reconstructing one macroblock replaces every sample of it in the store, so that nothing
// the store held before shows through. The plan of a call (src/api/decode_plan.cpp) asks it of every
// macroblock of a picture it decodes; see ISO/IEC 13818-2 7.6 for the predictions formed.
#pragma once
#include <cstdint>

#include "decode/picture_decoder.h"
#include "syntax/picture_coding.h"

namespace framelift {

// `type` is the macroblock's macroblock_type flags, `motionType` its frame_motion_type or
// field_motion_type as reconstruction sees it. Mirrors the branches of FormPredictions: a
// prediction formed without averaging covers the whole macroblock; an average over a store whose
// first prediction was never formed, or no prediction at all, leaves old samples in place.
inline bool OverwritesMacroblock(uint8_t type, uint8_t motionType, uint8_t pictureCodingType,
                                 uint8_t pictureStructure) {
  if ((type & kMbIntra) != 0) return true;
  const bool forwardFlag = (type & kMbMotionForward) != 0;
  const bool forward = forwardFlag || pictureCodingType == kPredictiveCoded;
  const bool backward = (type & kMbMotionBackward) != 0;
  const bool knownType = motionType == kMotionField || motionType == kMotionFrame || motionType == kMotionDualPrime;
  const bool forwardWrites = forward && (!forwardFlag || knownType);
  const bool backwardWrites =
      backward && (pictureStructure == kFramePicture || motionType == kMotionField || motionType == kMotion16x8);
  return forwardWrites || (!forward && backwardWrites);
}

}  // namespace framelift
