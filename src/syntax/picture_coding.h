// Named values of the picture and macroblock fields that the decoder and the plan of a call branch
// on: picture_coding_type (ISO/IEC 13818-2 Table 6-12, ISO/IEC 11172-2 2.4.3.4), picture_structure
// (Table 6-14) and frame_motion_type / field_motion_type (Tables 6-17 and 6-18).
#pragma once
#include <cstdint>

namespace framelift {

// picture_coding_type
constexpr uint8_t kIntraCoded = 1;            // I
constexpr uint8_t kPredictiveCoded = 2;       // P
constexpr uint8_t kBidirectionallyCoded = 3;  // B
constexpr uint8_t kDcIntraCoded = 4;          // D (MPEG-1 only)

// The letter a report gives a picture_coding_type: I, P, B, D, or '?' for the forbidden and
// reserved values.
constexpr char PictureTypeLetter(uint8_t pictureCodingType) {
  switch (pictureCodingType) {
    case kIntraCoded: return 'I';
    case kPredictiveCoded: return 'P';
    case kBidirectionallyCoded: return 'B';
    case kDcIntraCoded: return 'D';
    default: return '?';
  }
}

// picture_structure
constexpr uint8_t kTopField = 1;
constexpr uint8_t kBottomField = 2;
constexpr uint8_t kFramePicture = 3;

// frame_motion_type in frame pictures, field_motion_type in field pictures
constexpr uint8_t kMotionField = 1;      // field prediction; in field pictures 16x16 field prediction
constexpr uint8_t kMotionFrame = 2;      // frame prediction; in field pictures 16x8 prediction
constexpr uint8_t kMotion16x8 = 2;       // the same value under its field-picture name
constexpr uint8_t kMotionDualPrime = 3;

}  // namespace framelift
