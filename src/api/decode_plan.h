// The plan of a call: a pass over the picture headers alone finds the call's outcome and the
// pictures that the last one depends on; the decode pass then decodes only those, in bitstream
// order, rotating the frame stores for every picture as the full loop does.
#pragma once
#include <cstdint>

#include "api/grab_report.h"
#include "status.h"

namespace framelift {

class CVideoDecoder;

// One picture as the header pass saw it.
struct PlannedPicture {
  uint8_t codingType = 0;
  uint8_t structure = 0;
  uint8_t secondField = 0;
  bool decodes = false;   // DecodePicture reads its slices (not refused as spatially scalable)
  bool needed = false;    // in the decode set
  int16_t previousWriter[2] = {-1, -1};  // full loop: last picture that wrote each field it writes
  int16_t reads[4] = {-1, -1, -1, -1};   // pictures that wrote the fields it predicts from
};

// The header pass's result.
struct DecodePlan {
  GrabOutcome outcome = GrabOutcome::kOpenFailed;
  StatusCode status = kOk;
  int32_t pictures = 0;  // pictures the full loop would decode
  int32_t needed = 0;    // pictures in the decode set
  PlannedPicture picture[maxPictures];
};

// The header pass over `length` bytes of `stream`: every picture header stepped as the full loop
// steps them, frame numbers and the cancel flag (may be null) checked after each. Returns kOk with
// plan.outcome set, or the failure to open the stream.
StatusCode PlanCall(const uint8_t* stream, int32_t length, const int32_t* cancelFlag, DecodePlan& plan);

// Marks the decode set in a plan whose outcome is kPicture: the pictures whose samples reach the
// last picture's store, through predictions or through fields of the same store, found by
// following the frame-store rotation of the full loop.
void ChooseDecodeSet(DecodePlan& plan);

// Adds picture `index` (-1: none) and everything it predicts from to the decode set.
void AddToDecodeSet(DecodePlan& plan, int16_t index);

// How the planned loop left a call.
enum class PlannedLoop : uint8_t {
  kSettled,   // report.outcome is the call's; on kPicture the decoder holds the last picture
  kNoPlan,    // no plan (no memory, or no picture header): decoder as opened, report untouched
  kHandOver,  // the decode passes did not settle the call: the full loop must run from a fresh
              // open, keeping the report's counts of decoded pictures and passes
};

// The planned loop on a decoder opened over `length` bytes of `stream`: the header pass, the
// decode set and up to three decode passes, reading `cancelFlag` (may be null) after each picture.
PlannedLoop RunPlannedLoop(CVideoDecoder& decoder, const uint8_t* stream, int32_t length, const int32_t* cancelFlag,
                           GrabReport& report);

}  // namespace framelift
