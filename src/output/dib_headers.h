// The sizes of the two headers of a 24-bit bitmap (Microsoft BITMAPFILEHEADER and
// BITMAPINFOHEADER), for the writer and for the callers that hand out or read its DIB.
#pragma once
#include <cstdint>

namespace framelift {

constexpr int32_t kFileHeaderBytes = 14;  // BITMAPFILEHEADER, not in a packed DIB
constexpr int32_t kInfoHeaderBytes = 40;  // BITMAPINFOHEADER

}  // namespace framelift
