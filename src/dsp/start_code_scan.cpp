// The first 00 00 01 in a run of memory: the reference loop, the memchr form and the choice of the
// kernel used.
#include "dsp/start_code_scan.h"

#include <cstring>

namespace framelift {

int64_t FindStartCodePrefixC(const uint8_t* data, int64_t count) {
  for (int64_t i = 0; i + 2 < count; ++i) {
    if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1) return i;
  }
  return -1;
}

int64_t FindStartCodePrefixMemchr(const uint8_t* data, int64_t count) {
  int64_t from = 2;  // a 01 before offset 2 has no two bytes before it
  while (from < count) {
    const void* hit = std::memchr(data + from, 1, static_cast<size_t>(count - from));
    if (hit == nullptr) return -1;
    const int64_t one = static_cast<const uint8_t*>(hit) - data;
    if (data[one - 1] == 0 && data[one - 2] == 0) return one - 2;
    // The next prefix's 01 has two zeros before it, so it lies at least three bytes on.
    from = one + 3;
  }
  return -1;
}

namespace {

struct KernelList {
  StartCodeScanKernel kernels[4];
  int count = 0;
};

KernelList BuildKernels() {
  KernelList list;
  list.kernels[list.count++] = {"reference", FindStartCodePrefixC};
  list.kernels[list.count++] = {"memchr", FindStartCodePrefixMemchr};
#if FRAMELIFT_X86_SIMD
  __builtin_cpu_init();
  if (__builtin_cpu_supports("sse2")) list.kernels[list.count++] = {"sse2", FindStartCodePrefixSse2};
  if (__builtin_cpu_supports("avx2")) list.kernels[list.count++] = {"avx2", FindStartCodePrefixAvx2};
#endif
  return list;
}

// Filled on first use (a function-local static, so the choice is thread-safe).
const KernelList& Kernels() {
  static const KernelList list = BuildKernels();
  return list;
}

}  // namespace

int StartCodeScanKernels(const StartCodeScanKernel** kernels) {
  const KernelList& list = Kernels();
  *kernels = list.kernels;
  return list.count;
}

int64_t FindStartCodePrefix(const uint8_t* data, int64_t count) {
  static const FindStartCodeFn fastest = Kernels().kernels[Kernels().count - 1].find;
  return fastest(data, count);
}

}  // namespace framelift
