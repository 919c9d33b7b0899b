// The byte search under the start-code search: the first 00 00 01 in a run of memory.
//
// A plain C++ loop is the definition; a memchr form (the reference path's kernel) and SSE2 and AVX2
// forms (x86) sit beside it with the same results, chosen with the other kernels (dsp_dispatch.cpp).
#pragma once
#include <cstdint>

namespace framelift {

// The offset of the first 00 00 01 in data[0, count), or -1 when there is none (count < 3 too).
// `data` is read in [0, count) only.
using FindStartCodeFn = int64_t (*)(const uint8_t* data, int64_t count);

int64_t FindStartCodePrefixC(const uint8_t* data, int64_t count);       // the reference
int64_t FindStartCodePrefixMemchr(const uint8_t* data, int64_t count);  // memchr for each 01
#if FRAMELIFT_SIMD
int64_t FindStartCodePrefixSse2(const uint8_t* data, int64_t count);
int64_t FindStartCodePrefixAvx2(const uint8_t* data, int64_t count);
#endif

struct StartCodeScanKernel {
  const char* name;  // "reference", "memchr", "sse2", "avx2"
  FindStartCodeFn find;
};

// The kernels built into this library that the CPU runs, the plain loop first, then the memchr
// form and the scans of each x86 path available; returns how many there are. For tests and
// benchmarks.
int StartCodeScanKernels(const StartCodeScanKernel** kernels);

// The search with the kernel of the path in use.
int64_t FindStartCodePrefix(const uint8_t* data, int64_t count);

}  // namespace framelift
