// The kernel paths of the decoder's DSP tables and the process-wide choice among them.
//
// Each table (IdctDsp, PredictionDsp, BlockDsp, ReducedIdctDsp) is filled with the C++ reference kernels, then
// overridden by the fastest kernels the CPU runs (dav1d and libwebp manner). The choice is made
// once per process from the CPU's features; tests and the differential fuzz target may force a
// path. None of this is exported from the shared library.
#pragma once

namespace framelift {

enum class DspPath {
  kReference,  // plain C++: the definition every other path must match bit for bit
  kSse2,
  kAvx2,
  kBest,       // the fastest path the CPU runs (the default)
};

// "reference", "sse2", "avx2" or "best".
const char* DspPathName(DspPath path);

// Whether the path was built into this library and the CPU runs it.
bool DspPathAvailable(DspPath path);

// Makes every later kernel call use `path` (kBest restores the default). Returns false, changing
// nothing, when the path is not available. For tests and fuzzing only: not safe while another
// thread decodes.
bool ForceDspPath(DspPath path);

}  // namespace framelift
