// libFuzzer target: each input is decoded twice through the C interface, with the reference kernels
// (every kernel group, one ForceDspPath) and with the fastest paths this machine has; any difference in the returned
// blocks traps.
#include <cstdint>
#include <cstring>
#include <vector>

#include "dsp/dsp_path.h"
#include "framelift.h"

namespace {

std::vector<uint8_t> Decode(const std::vector<uint8_t>& input, uint32_t length, bool* produced) {
  void* block = FrameliftEx(input.data(), length, nullptr);
  *produced = block != nullptr;
  std::vector<uint8_t> bytes;
  if (block != nullptr) {
    const uint8_t* p = static_cast<const uint8_t*>(GlobalLock(block));
    bytes.assign(p, p + GlobalSize(block));
    GlobalFree(block);
  }
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 0x7FFFFFFFu) return 0;
  const int32_t* cancel = nullptr;
  std::vector<uint8_t> input(sizeof cancel + size);
  std::memcpy(input.data(), &cancel, sizeof cancel);
  if (size != 0) std::memcpy(input.data() + sizeof cancel, data, size);
  bool referenceProduced = false, fastestProduced = false;
  if (!framelift::ForceDspPath(framelift::DspPath::kReference)) __builtin_trap();
  const std::vector<uint8_t> reference = Decode(input, static_cast<uint32_t>(size), &referenceProduced);
  framelift::ForceDspPath(framelift::DspPath::kBest);
  const std::vector<uint8_t> fastest = Decode(input, static_cast<uint32_t>(size), &fastestProduced);
  if (referenceProduced != fastestProduced || reference != fastest) __builtin_trap();
  return 0;
}
