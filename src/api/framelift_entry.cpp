// The exported C functions: unpack the input prefix, run the grab and hand the bitmap to the host
// in a global memory block.
#include <cstring>

#include "api/grab_picture.h"
#include "framelift.h"

namespace {

// The bitmap buffer starts with a 14-byte bitmap file header that the host does not receive.
constexpr int32_t kFileHeaderSize = 14;

}  // namespace

extern "C" FRAMELIFT_API void* FRAMELIFT_CALL FrameliftEx(const void* data, uint32_t length,
                                                          int16_t* aspectRatio) noexcept {
  if (data == nullptr || length > 0x7FFFFFFFu) return nullptr;
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  std::memcpy(&framelift::cancelFlagAddress, bytes, sizeof(framelift::cancelFlagAddress));

  int32_t grabBufferSize = 0;
  uint8_t* buffer = framelift::GrabPicture(bytes + sizeof(framelift::cancelFlagAddress),
                                           static_cast<int32_t>(length), &grabBufferSize, aspectRatio);
  if (buffer == nullptr) return nullptr;

  const size_t blockSize = static_cast<size_t>(grabBufferSize - kFileHeaderSize);
  HGLOBAL block = GlobalAlloc(GMEM_FIXED, blockSize);
  if (block == nullptr) {
    delete[] buffer;
    return nullptr;
  }
  void* address = GlobalLock(block);
  std::memcpy(address, buffer + kFileHeaderSize, blockSize);
  delete[] buffer;
  GlobalUnlock(block);
  return block;
}

extern "C" FRAMELIFT_API void* FRAMELIFT_CALL Framelift(const void* data, uint32_t length) noexcept {
  return FrameliftEx(data, length, nullptr);
}
