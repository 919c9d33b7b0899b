// libFuzzer target: the first input byte chooses the cancel flag and whether Framelift or
// FrameliftEx is called; the rest is the stream.
#include <cstdint>
#include <cstring>
#include <vector>

#include "framelift.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > 0x7FFFFFFFu) return 0;
  const uint8_t control = data[0];
  ++data;
  --size;
  const int32_t flag = control & 1;
  const int32_t* cancel = (control & 2) ? &flag : nullptr;
  std::vector<uint8_t> input(sizeof cancel + size);
  std::memcpy(input.data(), &cancel, sizeof cancel);
  if (size != 0) std::memcpy(input.data() + sizeof cancel, data, size);
  void* block;
  if (control & 4) {
    block = Framelift(input.data(), static_cast<uint32_t>(size));
  } else {
    int16_t aspect = -1;
    block = FrameliftEx(input.data(), static_cast<uint32_t>(size), &aspect);
  }
  if (flag != 0 && cancel != nullptr && block != nullptr) __builtin_trap();  // cancel must win
  GlobalFree(block);
  return 0;
}
