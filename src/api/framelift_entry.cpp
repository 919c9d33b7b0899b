// The exported C functions: unpack the input prefix and run the grab, which writes the bitmap
// straight into the global memory block handed to the host.
#include <cstring>

#include "api/grab_picture.h"
#include "framelift.h"

// Nothing below throws: every allocation of the decode is a nothrow one (platform/allocation.h).

extern "C" FRAMELIFT_API void* FRAMELIFT_CALL FrameliftEx(const void* data, uint32_t length,
                                                          int16_t* aspectRatio) noexcept {
  if (data == nullptr || length > 0x7FFFFFFFu) return nullptr;
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  // The cancel-flag address is this call's own: overlapping calls each read their own flag.
  const int32_t* cancelFlag = nullptr;
  std::memcpy(&cancelFlag, bytes, sizeof(cancelFlag));
  return framelift::GrabPicture(bytes + sizeof(cancelFlag), static_cast<int32_t>(length), cancelFlag, aspectRatio);
}

extern "C" FRAMELIFT_API void* FRAMELIFT_CALL Framelift(const void* data, uint32_t length) noexcept {
  return FrameliftEx(data, length, nullptr);
}
