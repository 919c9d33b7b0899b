// The SSE2 PNG row filters (png_filter_sse2.cpp), for the table of png_filter.cpp alone.
#pragma once

#include "png_filter.h"

namespace framelift_cli {

#if FRAMELIFT_SIMD
// Replaces the kernels that have an SSE2 version; call only where the CPU runs SSE2.
void FillPngFilterKernelsSse2(PngFilterKernels& kernels);
#endif

}  // namespace framelift_cli
