// libFuzzer target: the first input byte chooses the cancel flag, whether Framelift or
// FrameliftEx is called and whether the call is repeated in the full loop (every picture decoded),
// which must return the very same block; the rest is the stream.
#include <cstdint>
#include <cstring>
#include <vector>

#include "api/grab_loop.h"
#include "framelift.h"

namespace {

// The whole block, or nothing for null.
std::vector<uint8_t> BlockBytes(void* block) {
  std::vector<uint8_t> bytes;
  if (block != nullptr) {
    const uint8_t* data = static_cast<const uint8_t*>(GlobalLock(block));
    bytes.assign(data, data + GlobalSize(block));
    GlobalUnlock(block);
  }
  return bytes;
}

}  // namespace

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
  if (control & 8) {
    // The plan of a call must never change its result.
    framelift::SetGrabMode(framelift::GrabMode::kFullLoop);
    void* full = Framelift(input.data(), static_cast<uint32_t>(size));
    framelift::SetGrabMode(framelift::GrabMode::kPlanned);
    const bool same = (block == nullptr) == (full == nullptr) && BlockBytes(block) == BlockBytes(full);
    GlobalFree(full);
    if (!same) __builtin_trap();
  }
  GlobalFree(block);
  return 0;
}
