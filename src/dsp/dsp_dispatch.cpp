// The one dispatcher: the kernel tables of every path, filled once per process, the CPU probe and
// the choice of the path in use: the fastest the CPU runs, chosen on first use (thread-safe); no
// environment variable or setting changes it.
#include <atomic>

#include "dsp/dsp_path.h"
#include "dsp/dsp_tables.h"

namespace framelift {

namespace {

constexpr int kPathCount = 3;  // reference, SSE2, AVX2

// The only CPU probe of the library. __builtin_cpu_supports("avx2") is true only when the
// operating system also saves the AVX state (XCR0).
bool CpuRuns(DspPath path) {
#if FRAMELIFT_SIMD
  __builtin_cpu_init();
  switch (path) {
    case DspPath::kSse2:
      return __builtin_cpu_supports("sse2");
    case DspPath::kAvx2:
      return __builtin_cpu_supports("avx2");
    default:
      return true;
  }
#else
  return path == DspPath::kReference;
#endif
}

// A path's tables start from the references and take the overrides of each instruction set up to
// the path's own (the AVX2 path keeps the SSE2 kernels that have no AVX2 version). The Init
// functions are compiled with their instruction set enabled, so they run only on a CPU that has it.
DspTables BuildTables(DspPath path) {
  DspTables t{};
  t.idct.inverseDct = InverseDctC;
  t.idct.inverseDctAdd = InverseDctAddC;
  t.idct.inverseDctPut = InverseDctPutC;
  FillPredictionDspC(t.prediction);
  FillBlockDspC(t.block);
  FillReducedIdctDspC(t.reduced);
  FillScaleDspC(t.scale);
  t.output = &referenceOutputKernels;
  // The portable scan; the plain loop FindStartCodePrefixC is the definition the tests hold it to.
  t.findStartCode = FindStartCodePrefixMemchr;
  t.available = CpuRuns(path);
#if FRAMELIFT_SIMD
  if (t.available && (path == DspPath::kSse2 || path == DspPath::kAvx2)) {
    InitIdctDspSse2(t.idct);
    InitPredictionDspSse2(t.prediction);
    InitBlockDspSse2(t.block);
    InitReducedIdctDspSse2(t.reduced);
    t.output = &sse2OutputKernels;
    t.findStartCode = FindStartCodePrefixSse2;
  }
  if (t.available && path == DspPath::kAvx2) {
    InitIdctDspAvx2(t.idct);
    InitPredictionDspAvx2(t.prediction);
    InitBlockDspAvx2(t.block);
    InitReducedIdctDspAvx2(t.reduced);
    InitScaleDspAvx2(t.scale);
    t.output = &avx2OutputKernels;
    t.findStartCode = FindStartCodePrefixAvx2;
  }
#endif
  return t;
}

const DspTables* AllTables() {
  static const DspTables tables[kPathCount] = {
      BuildTables(DspPath::kReference), BuildTables(DspPath::kSse2), BuildTables(DspPath::kAvx2)};
  return tables;
}

const DspTables* BestTables() {
  static const DspTables* const best = [] {
    const DspTables* all = AllTables();
    for (int p = kPathCount - 1; p > 0; --p) {
      if (all[p].available) return &all[p];
    }
    return &all[0];
  }();
  return best;
}

}  // namespace

std::atomic<const DspTables*> activeDspTables{nullptr};

const DspTables& SelectDspTables() {
  const DspTables* expected = nullptr;
  activeDspTables.compare_exchange_strong(expected, BestTables(), std::memory_order_acq_rel);
  return *activeDspTables.load(std::memory_order_acquire);
}

const char* DspPathName(DspPath path) {
  switch (path) {
    case DspPath::kReference:
      return "reference";
    case DspPath::kSse2:
      return "sse2";
    case DspPath::kAvx2:
      return "avx2";
    default:
      return "best";
  }
}

bool DspPathAvailable(DspPath path) {
  if (path == DspPath::kBest) return true;
  return AllTables()[static_cast<int>(path)].available;
}

const DspTables* DspTablesFor(DspPath path) {
  if (path == DspPath::kBest || !DspPathAvailable(path)) return nullptr;
  return &AllTables()[static_cast<int>(path)];
}

bool ForceDspPath(DspPath path) {
  if (path == DspPath::kBest) {
    activeDspTables.store(BestTables(), std::memory_order_release);
    return true;
  }
  if (!DspPathAvailable(path)) return false;
  activeDspTables.store(&AllTables()[static_cast<int>(path)], std::memory_order_release);
  return true;
}

}  // namespace framelift
