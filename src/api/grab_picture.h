// The frame-grab loop: open the stream, decode at most 30 pictures in bitstream order with a cancel
// check after each, and leave the decoder holding the last picture decoded.
#pragma once
#include <cstdint>

#include "status.h"

namespace framelift {

class CVideoDecoder;

constexpr int32_t maxPictures = 30;         // pictures decoded per call
constexpr uint32_t grabRingSize = 2048;     // ring size of the layer's bit reader
constexpr uint8_t dibFormatWithHeaders = 5; // WriteDib format code: 24-bit bitmap with headers
constexpr int32_t kFileHeaderSize = 14;     // the BITMAPFILEHEADER, which the host does not receive

// Address of the caller's cancel flag for the current call; null means never cancelled.
extern const volatile int32_t* cancelFlagAddress;

// The caller's cancel flag: non-zero means cancel.
int32_t IsCancelled();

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
  int32_t parsedPictures = 0;              // pictures whose slices were only parsed (planned loop)
  int32_t decodePasses = 0;                // decode passes of the planned loop (more after a widening)
  bool fellBack = false;                   // the planned loop handed the call to the full loop
  char pictureTypes[maxPictures + 1] = {}; // "I", "P", "B", "D" per decoded picture, NUL-terminated
};

// Opens `decoder` over the stream (streamLength must already hold its length). Returns kOk, or the
// outcome kOpenFailed in `report`.
StatusCode OpenForGrab(CVideoDecoder& decoder, const uint8_t* stream, GrabReport& report);

// Runs the picture loop on an opened decoder. On kPicture the decoder holds the last decoded
// picture, ready for output.
GrabOutcome RunPictureLoop(CVideoDecoder& decoder, GrabReport& report);

// The whole grab: returns the GMEM_FIXED global block the host receives (a packed DIB: the
// bitmap without its 14-byte file header, then zero spare bytes up to grabBufferSize - 14 bytes,
// grabBufferSize = (horizontal_size + 2) x (vertical_size + 2) x 3 + 4096), or null. `aspectRatio`,
// when not null, receives aspect_ratio_information once the stream is open.
void* GrabPicture(const uint8_t* stream, int32_t length, int16_t* aspectRatio);

}  // namespace framelift
