// The frame-grab loop shared by the C interface and the planes interface.
#include "api/grab_picture.h"

#include <cstring>

#include "api/decode_plan.h"
#include "api/video_decoder.h"
#include "framelift.h"
#include "output/colour_tables.h"
#include "platform/allocation.h"
#include "syntax/picture_coding.h"
#include "syntax/video_headers.h"

namespace framelift {

StatusCode OpenForGrab(CVideoDecoder& decoder, const uint8_t* stream, int32_t length, GrabReport& report) {
  StatusCode result = decoder.Open(stream, length, grabRingSize);
  if (result != kOk) {
    report.outcome = GrabOutcome::kOpenFailed;
    report.status = result;
  }
  return result;
}

GrabOutcome RunPictureLoop(CVideoDecoder& decoder, const int32_t* cancelFlag, GrabReport& report) {
  for (int32_t count = 0; count < maxPictures;) {
    int32_t frameNumber = 0;
    StatusCode result = decoder.FrameNumber(&frameNumber, 0);
    if (result != kOk) {
      report.status = result;
      return report.outcome = GrabOutcome::kFrameNumberFailed;
    }
    result = decoder.DecodePicture();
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

void* GrabPicture(const uint8_t* stream, int32_t length, const int32_t* cancelFlag, int16_t* aspectRatio) {
  CVideoDecoder decoder;
  GrabReport report;
  if (OpenForGrab(decoder, stream, length, report) != kOk) return nullptr;

  const VideoHeaders* headers = decoder.Headers(0);
  // At most (4095 + 2) * (16383 + 2) * 3 + 4096 for MPEG-2 sizes: fits in 32 bits.
  const int32_t grabBufferSize =
      (int32_t{headers->horizontal_size} + 2) * (int32_t{headers->vertical_size} + 2) * 3 + 4096;
  if (aspectRatio != nullptr) *aspectRatio = static_cast<int16_t>(headers->aspect_ratio_information);
  if (RunGrabLoop(decoder, stream, length, cancelFlag, report) != GrabOutcome::kPicture) return nullptr;

  // The block the host receives: the bitmap without its 14-byte file header, written in place.
  // Allocated only once there is a picture to write.
  const int32_t blockSize = grabBufferSize - kFileHeaderSize;
  HGLOBAL block = AllocationAllowed() ? GlobalAlloc(GMEM_FIXED, static_cast<size_t>(blockSize)) : nullptr;
  if (block == nullptr) return nullptr;
  uint8_t* const bytes = static_cast<uint8_t*>(GlobalLock(block));
  uint16_t width = 0, height = 0;
  const int32_t written = decoder.WritePackedDib(bytes, &width, &height, kMatrixAsSignalled);
  if (written <= 0 || written > blockSize) {
    GlobalUnlock(block);
    GlobalFree(block);
    return nullptr;
  }
  // The spare bytes after the rows carry no picture data; never hand out stale heap contents.
  std::memset(bytes + written, 0, static_cast<size_t>(blockSize - written));
  GlobalUnlock(block);
  return block;
}

}  // namespace framelift
