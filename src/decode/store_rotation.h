// The frame-store rule of ISO/IEC 13818-2 7.6 (ISO/IEC 11172-2 2.4.4): which pictures move the two
// references and which store a picture is decoded into. The decoder's stores (CVideoDecoder,
// CPictureDecoder::RotateFrames) and the plan of a call (decode_plan.cpp) both ask here, so the
// plan cannot drift from what the decoder does.
#pragma once
#include <cstdint>

#include "syntax/picture_coding.h"

namespace framelift {

// Whether a picture, before it is decoded, makes the newer reference the older one and takes the
// freed store: every picture but a B picture and the second field of a frame (which is decoded
// into the store of its first field).
constexpr bool MovesReferences(uint8_t pictureCodingType, uint8_t secondField) {
  return pictureCodingType != kBidirectionallyCoded && secondField == 0;
}

// Whether a picture is decoded into the third store, which no prediction reads: a B picture.
constexpr bool DecodesIntoAuxiliary(uint8_t pictureCodingType) { return pictureCodingType == kBidirectionallyCoded; }

}  // namespace framelift
