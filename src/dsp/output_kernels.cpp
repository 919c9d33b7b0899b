// Choice of the bitmap writer's row kernels: the fastest path this build has and the CPU runs,
// picked once per process (a function-local static, so concurrent first calls are safe).
#include "dsp/output_kernels.h"

#include <atomic>

namespace framelift {

namespace {

bool CpuHas(OutputPath path) {
  switch (path) {
    case OutputPath::kReference: return true;
#if FRAMELIFT_OUTPUT_X86 && (defined(__GNUC__) || defined(__clang__))
    case OutputPath::kSse2:
      __builtin_cpu_init();
      return __builtin_cpu_supports("sse2");
    case OutputPath::kAvx2:
      // Also true only when the operating system saves the AVX state (XCR0).
      __builtin_cpu_init();
      return __builtin_cpu_supports("avx2");
#endif
    default: return false;
  }
}

const OutputKernels* BuiltKernels(OutputPath path) {
  switch (path) {
    case OutputPath::kReference: return &referenceOutputKernels;
#if FRAMELIFT_OUTPUT_X86
    case OutputPath::kSse2: return &sse2OutputKernels;
    case OutputPath::kAvx2: return &avx2OutputKernels;
#endif
    default: return nullptr;
  }
}

const OutputKernels* FastestKernels() {
  for (int p = kOutputPathCount - 1; p > 0; --p) {
    const OutputKernels* kernels = OutputKernelsFor(static_cast<OutputPath>(p));
    if (kernels != nullptr) return kernels;
  }
  return &referenceOutputKernels;
}

// Set only by the test hook; null means the fastest path.
std::atomic<const OutputKernels*> forcedKernels{nullptr};

}  // namespace

const OutputKernels* OutputKernelsFor(OutputPath path) {
  const OutputKernels* kernels = BuiltKernels(path);
  return kernels != nullptr && CpuHas(path) ? kernels : nullptr;
}

const OutputKernels& ActiveOutputKernels() {
  const OutputKernels* forced = forcedKernels.load(std::memory_order_acquire);
  if (forced != nullptr) return *forced;
  static const OutputKernels* const fastest = FastestKernels();
  return *fastest;
}

void ForceOutputPathForTesting(OutputPath path) {
  const OutputKernels* kernels = OutputKernelsFor(path);
  forcedKernels.store(kernels != nullptr ? kernels : &referenceOutputKernels, std::memory_order_release);
}

void UseFastestOutputPath() { forcedKernels.store(nullptr, std::memory_order_release); }

}  // namespace framelift
