// The plan of a call: a pass over the picture headers alone finds the call's outcome and the
// pictures that the last one depends on; the decode pass then decodes only those, in bitstream
// order, rotating the frame stores for every picture as the full loop does.
#pragma once
#include <cstdint>

#include "api/grab_picture.h"
#include "status.h"

namespace framelift {

class CVideoDecoder;

// Which loop a call runs. The full loop decodes every picture; it stays for tests and benchmarks,
// and the planned loop hands a call over to it when a few decode passes do not settle the decode
// set or a picture fails to decode.
enum class GrabMode : uint8_t { kPlanned, kFullLoop };

// The mode of every following call in this process (internal: not exported). Default kPlanned.
void SetGrabMode(GrabMode mode);
GrabMode CurrentGrabMode();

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

// The grab loop in the current mode, on a decoder opened over `stream` by OpenForGrab. Gives what
// RunPictureLoop gives; report.decodedPictures tells how many pictures were actually decoded.
GrabOutcome RunGrabLoop(CVideoDecoder& decoder, const uint8_t* stream, int32_t length, const int32_t* cancelFlag,
                        GrabReport& report);

}  // namespace framelift
