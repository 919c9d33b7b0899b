// Constant tables of the header layer: frame rates, the zigzag scan and the default intra matrix.
#include "syntax/header_tables.h"

namespace framelift {

// ISO/IEC 13818-2 Table 6-4, indexed by frame_rate_code; 0 forbidden, 9..15 reserved.
const double frameRateTable[16] = {
    0.0,              24000.0 / 1001.0, 24.0, 25.0, 30000.0 / 1001.0, 30.0, 50.0, 60000.0 / 1001.0,
    60.0,             -1.0,             -1.0, -1.0, -1.0,             -1.0, -1.0, -1.0};

// ISO/IEC 13818-2 Figure 7-2 (alternate_scan 0): scan index -> natural position 8*row + column.
const uint8_t zigzagScan[64] = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
    12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
    35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
    58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// ISO/IEC 13818-2 6.3.11 default intra_quantiser_matrix, natural order, one row per line.
const uint8_t defaultIntraMatrix[64] = {
    8,  16, 19, 22, 26, 27, 29, 34,
    16, 16, 22, 24, 27, 29, 34, 37,
    19, 22, 26, 27, 29, 34, 34, 38,
    22, 22, 26, 27, 29, 34, 37, 40,
    22, 26, 27, 29, 32, 35, 40, 48,
    26, 27, 29, 32, 35, 40, 48, 58,
    26, 27, 29, 34, 38, 46, 56, 69,
    27, 29, 35, 38, 46, 56, 69, 83};

}  // namespace framelift
