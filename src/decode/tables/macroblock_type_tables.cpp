// Tables B-3 and B-4 macroblock_type of P and B pictures, expanded for a 6-bit peek.
#include "decode/tables/macroblock_tables.h"

namespace framelift {

// Table B-3 (P pictures), codes of 1 to 3 bits: 6-bit peek v >= 8, index v >> 3.
// Columns: {macroblock_type flags (1 intra, 2 pattern, 4 backward, 8 forward, 16 quant), code length}.
const MacroblockVlc kMacroblockTypePShort[8] = {
    {0, 0}, {8, 3}, {2, 2}, {2, 2}, {10, 1}, {10, 1}, {10, 1}, {10, 1},
};

// Table B-3 (P pictures), codes of 5 and 6 bits: 6-bit peek v in 1..7, index v.
// Columns: {macroblock_type flags, code length}.
const MacroblockVlc kMacroblockTypePLong[8] = {
    {0, 0}, {17, 6}, {18, 5}, {18, 5}, {26, 5}, {26, 5}, {1, 5}, {1, 5},
};

// Table B-4 (B pictures), codes of 2 to 4 bits: 6-bit peek v >= 8, index v >> 2.
// Columns: {macroblock_type flags, code length}.
const MacroblockVlc kMacroblockTypeBShort[16] = {
    {0, 0}, {0, 0}, {8, 4}, {10, 4}, {4, 3}, {4, 3}, {6, 3}, {6, 3},
    {12, 2}, {12, 2}, {12, 2}, {12, 2}, {14, 2}, {14, 2}, {14, 2}, {14, 2},
};

// Table B-4 (B pictures), codes of 5 and 6 bits: 6-bit peek v in 1..7, index v.
// Columns: {macroblock_type flags, code length}.
const MacroblockVlc kMacroblockTypeBLong[8] = {
    {0, 0}, {17, 6}, {22, 6}, {26, 6}, {30, 5}, {30, 5}, {1, 5}, {1, 5},
};

}  // namespace framelift
