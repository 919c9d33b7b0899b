// The bitmap entry behind FrameliftEx: the grab, then the bitmap written in place.
#include "api/grab_picture.h"

#include <cstring>

#include "api/grab_loop.h"
#include "api/video_decoder.h"
#include "framelift.h"
#include "output/colour_tables.h"
#include "platform/allocation.h"
#include "syntax/video_headers.h"

namespace framelift {

void* GrabPicture(const uint8_t* stream, int32_t length, const int32_t* cancelFlag, int16_t* aspectRatio) {
  CVideoDecoder decoder;
  GrabReport report;
  VideoHeaders opened;
  if (!OpenAndGrab(decoder, stream, length, cancelFlag, report, &opened)) return nullptr;
  if (aspectRatio != nullptr) *aspectRatio = static_cast<int16_t>(opened.aspect_ratio_information);
  if (report.outcome != GrabOutcome::kPicture) return nullptr;

  // The bitmap is written in place; the block is allocated only once there is a picture to write.
  const int32_t blockSize = GrabBlockSize(opened.horizontal_size, opened.vertical_size);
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
