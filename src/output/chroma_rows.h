// The source rows each output row of the chroma up-sampling reads, and the padding of a row for
// the horizontal filters: the row bookkeeping of the output stage around the dsp row kernels.
#pragma once
#include <cstdint>

#include "dsp/output_kernels.h"

namespace framelift {

// Source rows and filter of output row m of the vertical 1:2 pass over h source rows (the rows of
// a 4:2:0 chroma plane at src, srcStride apart). An interlaced frame is filtered per field; h is
// then even.
void VerticalRowSources(const uint8_t* src, int32_t srcStride, int h, bool interlaced, int m,
                        const uint8_t* rows[6], VerticalFilter* filter);

// The seven source rows of output rows 2j and 2j + 1 of the progressive vertical pass over h source
// rows (the rows VerticalRowSources gives for them, in the order of VerticalPairFn).
void VerticalFramePairSources(const uint8_t* src, int32_t srcStride, int h, int j, const uint8_t* rows[7]);

// padded + kHorizontalPad holds a row of width (at least 1) samples: repeats its first and last
// sample into the kHorizontalPad bytes on either side.
void PadChromaRow(uint8_t* padded, int width);

}  // namespace framelift
