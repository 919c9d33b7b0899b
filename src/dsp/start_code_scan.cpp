// The first 00 00 01 in a run of memory: the plain loop, the memchr form, and the search through
// the path in use.
#include "dsp/start_code_scan.h"

#include <cstring>
#include <initializer_list>

#include "dsp/dsp_tables.h"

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
  for (const DspPath path : {DspPath::kSse2, DspPath::kAvx2}) {
    const DspTables* tables = DspTablesFor(path);
    if (tables != nullptr) list.kernels[list.count++] = {DspPathName(path), tables->findStartCode};
  }
  return list;
}

}  // namespace

int StartCodeScanKernels(const StartCodeScanKernel** kernels) {
  static const KernelList list = BuildKernels();
  *kernels = list.kernels;
  return list.count;
}

int64_t FindStartCodePrefix(const uint8_t* data, int64_t count) {
  return ActiveDspTables().findStartCode(data, count);
}

}  // namespace framelift
