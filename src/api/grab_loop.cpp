// The grab driver: open, the loop of the current mode, and the full loop the plan hands over to.
#include "api/grab_loop.h"

#include "api/decode_plan.h"
#include "api/video_decoder.h"
#include "syntax/picture_coding.h"
#include "syntax/video_headers.h"

namespace framelift {

namespace {

// Drives a call from opening the stream to an outcome in the report. OpenAndGrab opens the
// decoder, saves the first headers and calls RunGrabLoop, which picks a loop by this process-wide
// mode. The planned loop may settle the call, leave the decoder as opened for RunPictureLoop, or
// hand over to FullLoopInstead, which reopens the stream first.
GrabMode grabMode = GrabMode::kPlanned;

// The full loop, from a freshly opened decoder, keeping the counts of the planned passes.
GrabOutcome FullLoopInstead(CVideoDecoder& decoder, const uint8_t* stream, int32_t length, const int32_t* cancelFlag,
                            GrabReport& report) {
  decoder.Close();
  // A fresh report puts pictures back to 0, so the letters are written from the start of
  // pictureTypes again. The work counts carry over: 12 pictures decoded by the passes and 5 by the
  // full loop give decodedPictures 17.
  GrabReport full;
  full.decodedPictures = report.decodedPictures;
  full.decodePasses = report.decodePasses;
  full.fellBack = true;
  report = full;
  if (OpenForGrab(decoder, stream, length, report) != kOk) return report.outcome;
  return RunPictureLoop(decoder, cancelFlag, report);
}

}  // namespace

void SetGrabMode(GrabMode mode) { grabMode = mode; }
GrabMode CurrentGrabMode() { return grabMode; }

StatusCode OpenForGrab(CVideoDecoder& decoder, const uint8_t* stream, int32_t length, GrabReport& report) {
  StatusCode result = decoder.Open(stream, length, grabRingSize);
  if (result != kOk) {
    report.outcome = GrabOutcome::kOpenFailed;
    report.status = result;
  }
  return result;
}

GrabOutcome RunPictureLoop(CVideoDecoder& decoder, const int32_t* cancelFlag, GrabReport& report) {
  // The count rises only when a further picture is found. A clip of exactly 30 pictures therefore
  // leaves through NextPicture with kPicture, while a 31st ends the loop undecoded.
  for (int32_t count = 0; count < maxPictures;) {
    int32_t frameNumber = 0;
    StatusCode result = decoder.FrameNumber(&frameNumber, 0);
    if (result != kOk) {
      report.status = result;
      return report.outcome = GrabOutcome::kFrameNumberFailed;
    }
    result = decoder.DecodePicture();
    // Recorded before the result check, so a failed picture counts too; the index stays at most
    // 29, which keeps the final NUL.
    report.pictureTypes[report.pictures] = PictureTypeLetter(decoder.Headers(0)->picture_coding_type);
    ++report.pictures;
    ++report.decodedPictures;
    if (result < 0) {
      report.status = result;
      return report.outcome = GrabOutcome::kDecodeFailed;
    }
    if (IsCancelled(cancelFlag) != 0) return report.outcome = GrabOutcome::kCancelled;
    result = decoder.NextPicture();
    if (result != kOk) {
      // No further picture (0) or unreadable headers after this one: this picture is the result.
      report.status = result;
      return report.outcome = GrabOutcome::kPicture;
    }
    ++count;
  }
  return report.outcome = GrabOutcome::kTooManyPictures;
}

GrabOutcome RunGrabLoop(CVideoDecoder& decoder, const uint8_t* stream, int32_t length, const int32_t* cancelFlag,
                        GrabReport& report) {
  if (grabMode == GrabMode::kFullLoop) return RunPictureLoop(decoder, cancelFlag, report);
  switch (RunPlannedLoop(decoder, stream, length, cancelFlag, report)) {
    case PlannedLoop::kSettled: return report.outcome;
    case PlannedLoop::kNoPlan: return RunPictureLoop(decoder, cancelFlag, report);
    case PlannedLoop::kHandOver: break;
  }
  return FullLoopInstead(decoder, stream, length, cancelFlag, report);
}

bool OpenAndGrab(CVideoDecoder& decoder, const uint8_t* stream, int32_t length, const int32_t* cancelFlag,
                 GrabReport& report, VideoHeaders* opened) {
  if (OpenForGrab(decoder, stream, length, report) != kOk) return false;
  // Copied before the loop, since headers read later can change the values the decoder holds.
  if (opened != nullptr) *opened = *decoder.Headers(0);
  RunGrabLoop(decoder, stream, length, cancelFlag, report);
  return true;
}

}  // namespace framelift
