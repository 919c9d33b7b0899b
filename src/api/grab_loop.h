// The grab driver: opens the stream and runs the grab loop, the planned one (decode_plan.h) or the
// full one, which decodes every picture in bitstream order with a cancel check after each. Every
// entry (FrameliftEx, FrameliftPlanes, the media layer's decode) goes through OpenAndGrab; the
// plan is called from here and never calls back.
#pragma once
#include <cstdint>

#include "api/grab_report.h"
#include "status.h"

namespace framelift {

class CVideoDecoder;
struct VideoHeaders;

// Which loop a call runs. The full loop decodes every picture; it stays for tests and benchmarks,
// and the planned loop hands a call over to it when a few decode passes do not settle the decode
// set or a picture fails to decode.
enum class GrabMode : uint8_t { kPlanned, kFullLoop };

// The mode of every following call in this process (internal: not exported). Default kPlanned.
void SetGrabMode(GrabMode mode);
GrabMode CurrentGrabMode();

// Everything a call keeps lives in the call: the stream length and the cancel flag are passed
// down, never stored where another call could see them, so calls on several threads may overlap.

// Opens `decoder` over `length` bytes of stream. Returns kOk, or the outcome kOpenFailed in `report`.
StatusCode OpenForGrab(CVideoDecoder& decoder, const uint8_t* stream, int32_t length, GrabReport& report);

// The full loop on an opened decoder, reading `cancelFlag` (may be null) after each picture. On
// kPicture the decoder holds the last decoded picture, ready for output.
GrabOutcome RunPictureLoop(CVideoDecoder& decoder, const int32_t* cancelFlag, GrabReport& report);

// The grab loop in the current mode on a decoder opened over `stream` by OpenForGrab. Gives what
// RunPictureLoop gives; report.decodedPictures tells how many pictures were actually decoded.
GrabOutcome RunGrabLoop(CVideoDecoder& decoder, const uint8_t* stream, int32_t length, const int32_t* cancelFlag,
                        GrabReport& report);

// The open-and-loop step of every entry: opens `decoder`, copies the first sequence header's values
// into `opened` (when not null) and runs the grab loop. Returns false when the stream does not open
// (report.outcome kOpenFailed); otherwise true, with the loop's outcome in report.outcome.
bool OpenAndGrab(CVideoDecoder& decoder, const uint8_t* stream, int32_t length, const int32_t* cancelFlag,
                 GrabReport& report, VideoHeaders* opened);

}  // namespace framelift
