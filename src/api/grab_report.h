// What a grab loop reports, shared by the grab driver and the plan it calls: the limits of a call,
// the cancel check, how a loop ended and what it saw.
#pragma once
#include <cstdint>

#include "status.h"

namespace framelift {

constexpr int32_t maxPictures = 30;      // pictures decoded per call
constexpr uint32_t grabRingSize = 2048;  // ring size of the layer's bit reader

// The caller's cancel flag of this call (null: never cancelled); non-zero means cancel. Another
// thread of the host may write the flag while the call runs, so it is read with a relaxed atomic
// 32-bit load: an ordinary aligned load on every target (no fence, no lock), and a read that
// ThreadSanitizer sees as atomic. Nothing else is shared with that thread, so no ordering is needed.
inline int32_t IsCancelled(const int32_t* cancelFlag) {
  return cancelFlag == nullptr ? 0 : __atomic_load_n(cancelFlag, __ATOMIC_RELAXED);
}

// How a picture loop ended.
enum class GrabOutcome : uint8_t {
  kPicture,            // the decoder holds the last picture; nothing follows it
  kOpenFailed,         // the stream could not be opened (status holds the reason)
  kNoMemory,           // the bitmap buffer could not be allocated
  kFrameNumberFailed,  // a picture's frame number could not be formed
  kDecodeFailed,       // a picture failed to decode (status holds the reason)
  kCancelled,          // the caller's flag was set after a picture
  kTooManyPictures,    // a further picture follows the 30th
  kWriteFailed,        // the bitmap could not be written
};

// What one loop saw; the planes interface reports it to its callers.
struct GrabReport {
  GrabOutcome outcome = GrabOutcome::kOpenFailed;
  StatusCode status = kOk;
  int32_t pictures = 0;                    // pictures of the call (the full loop decodes each)
  int32_t decodedPictures = 0;             // pictures whose slices were actually decoded
  int32_t decodePasses = 0;                // decode passes of the planned loop (more after a widening)
  bool fellBack = false;                   // the planned loop handed the call to the full loop
  char pictureTypes[maxPictures + 1] = {}; // "I", "P", "B", "D" per decoded picture, NUL-terminated
};

}  // namespace framelift
