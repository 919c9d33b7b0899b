// The exported C functions: unpack the input prefix and run the grab, which writes the bitmap
// straight into the global memory block handed to the host.
#include <cstring>

#include "api/grab_picture.h"
#include "framelift.h"

// A 32-bit Windows host guarantees only 4-byte stack alignment; the SSE2 kernels below the entry
// points may keep 16-byte aligned values on the stack.
#if defined(__i386__) && (defined(__GNUC__) || defined(__clang__))
#define FRAMELIFT_REALIGN_STACK __attribute__((force_align_arg_pointer))
#else
#define FRAMELIFT_REALIGN_STACK
#endif

extern "C" FRAMELIFT_API FRAMELIFT_REALIGN_STACK void* FRAMELIFT_CALL FrameliftEx(const void* data, uint32_t length,
                                                                                  int16_t* aspectRatio) noexcept {
  if (data == nullptr || length > 0x7FFFFFFFu) return nullptr;
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  std::memcpy(&framelift::cancelFlagAddress, bytes, sizeof(framelift::cancelFlagAddress));
  return framelift::GrabPicture(bytes + sizeof(framelift::cancelFlagAddress), static_cast<int32_t>(length),
                                aspectRatio);
}

extern "C" FRAMELIFT_API FRAMELIFT_REALIGN_STACK void* FRAMELIFT_CALL Framelift(const void* data,
                                                                                uint32_t length) noexcept {
  return FrameliftEx(data, length, nullptr);
}
