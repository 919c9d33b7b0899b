// The kernel paths of the one dispatcher (each a full set of kernels) and the process-wide choice
// among them; kReference is the definition every other path matches byte for byte. Tests and the
// differential fuzz target force a path with ForceDspPath.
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

// Makes every later kernel call, of every group, use `path` (kBest restores the default). Returns
// false, changing nothing, when the path is not available. For tests and fuzzing only: not safe
// while another thread decodes.
bool ForceDspPath(DspPath path);

}  // namespace framelift
