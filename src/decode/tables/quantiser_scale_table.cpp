// Table 7-6 quantiser_scale for q_scale_type 1 (non-linear quantiser scale).
#include "decode/tables/macroblock_tables.h"

namespace framelift {

// Table 7-6 of ISO/IEC 13818-2. Columns: quantiser_scale, indexed by quantiser_scale_code 0..31.
// Code 0 is forbidden by the syntax; its entry holds 0.
const uint8_t kNonLinearQuantiserScale[32] = {
    0, 1, 2, 3, 4, 5, 6, 7,
    8, 10, 12, 14, 16, 18, 20, 22,
    24, 28, 32, 36, 40, 44, 48, 52,
    56, 64, 72, 80, 88, 96, 104, 112,
};

}  // namespace framelift
