// Constant tables of the header layer: frame rates, the zigzag scan and the default intra matrix.
#pragma once
#include <cstdint>

namespace framelift {

// Frame rate by frame_rate_code (ISO/IEC 13818-2 Table 6-4); 0.0 for code 0, -1.0 for reserved codes.
extern const double frameRateTable[16];

// Zigzag scan (ISO/IEC 13818-2 7.3.1, alternate_scan 0): entry i is the natural-order position of
// the i-th coefficient in scan order.
extern const uint8_t zigzagScan[64];

// Default intra quantiser matrix (ISO/IEC 13818-2 6.3.11), natural order.
extern const uint8_t defaultIntraMatrix[64];

}  // namespace framelift
