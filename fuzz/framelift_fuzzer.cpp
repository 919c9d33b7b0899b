// libFuzzer target: the input is the video stream, passed through the C interface as a host does.
#include <cstdint>
#include <cstring>
#include <vector>

#include "framelift.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 0x7FFFFFFFu) return 0;
  const int32_t* cancel = nullptr;
  std::vector<uint8_t> input(sizeof cancel + size);
  std::memcpy(input.data(), &cancel, sizeof cancel);
  if (size != 0) std::memcpy(input.data() + sizeof cancel, data, size);
  int16_t aspect = -1;
  void* block = FrameliftEx(input.data(), static_cast<uint32_t>(size), &aspect);
  if (block != nullptr) {
    // Touch every byte of the block so that uninitialised or out-of-bounds bytes show.
    const uint8_t* bytes = static_cast<const uint8_t*>(GlobalLock(block));
    const size_t size = GlobalSize(block);
    uint32_t sum = 0;
    for (size_t i = 0; i < size; ++i) sum += bytes[i];
    if (sum == 0xFFFFFFFFu) std::memset(input.data(), 0, 1);
    GlobalFree(block);
  }
  return 0;
}
