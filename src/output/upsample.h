// Chroma up-sampling of whole planes to twice their rows or columns, packed (the row pitch of the
// output is its row length). The bitmap writer filters row by row instead; these are the plain
// whole-plane forms of the same filters.
#pragma once
#include <cstdint>

#include "status.h"

namespace framelift {

// Vertical 1:2 over `rows` source rows `srcStride` apart: filterCode 4 (progressive frame) or 5
// (interlaced frame, each field within itself). 1, or 0 with `status` kInvalid for another code.
int32_t UpsampleVertical(const uint8_t* src, uint16_t width, uint16_t rows, int32_t srcStride, uint8_t* dst,
                         int filterCode, StatusCode& status);

// Horizontal 1:2: filterCode 2 (ISO/IEC 11172-2 chroma siting) or 3 (ISO/IEC 13818-2). 1, or 0 with
// `status` kInvalid for another code, kNoMemory when its row buffer cannot be had.
int32_t UpsampleHorizontal(const uint8_t* src, uint16_t width, uint16_t rows, int32_t srcStride, uint8_t* dst,
                           int filterCode, StatusCode& status);

}  // namespace framelift
