// The frame-grab loop: open the stream, decode at most 30 pictures in bitstream order with a cancel
// check after each, and leave the decoder holding the last picture decoded.
#pragma once
#include <cstdint>
#include <memory>

#include "status.h"

namespace framelift {

class CVideoDecoder;

constexpr int32_t maxPictures = 30;         // pictures decoded per call
constexpr uint32_t grabRingSize = 2048;     // ring size of the layer's bit reader
constexpr uint8_t dibFormatWithHeaders = 5; // WriteDib format code: 24-bit bitmap with headers
constexpr int32_t kFileHeaderSize = 14;     // the BITMAPFILEHEADER, which the host does not receive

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

// Everything a call keeps lives in the call: the stream length and the cancel flag are passed
// down, never stored where another call could see them, so calls on several threads may overlap.

// Opens `decoder` over `length` bytes of stream. Returns kOk, or the outcome kOpenFailed in `report`.
StatusCode OpenForGrab(CVideoDecoder& decoder, const uint8_t* stream, int32_t length, GrabReport& report);

// Runs the picture loop on an opened decoder, reading `cancelFlag` (may be null) after each
// picture. On kPicture the decoder holds the last decoded picture, ready for output.
GrabOutcome RunPictureLoop(CVideoDecoder& decoder, const int32_t* cancelFlag, GrabReport& report);

// The whole grab: returns the GMEM_FIXED global block the host receives (a packed DIB: the
// bitmap without its 14-byte file header, then zero spare bytes up to grabBufferSize - 14 bytes,
// grabBufferSize = (horizontal_size + 2) x (vertical_size + 2) x 3 + 4096), or null. `aspectRatio`,
// when not null, receives aspect_ratio_information once the stream is open. `cancelFlag` may be null.
void* GrabPicture(const uint8_t* stream, int32_t length, const int32_t* cancelFlag, int16_t* aspectRatio);

}  // namespace framelift
