// Tables B-3 and B-4 macroblock_type of P and B pictures, expanded for a 6-bit peek.
#include "decode/tables/lookup_tables.h"
#include "decode/tables/macroblock_tables.h"

namespace framelift {

// Table B-3 (P pictures), codes of 1 to 3 bits: 6-bit peek v >= 8, index v >> 3.
// Columns: {macroblock_type flags (1 intra, 2 pattern, 4 backward, 8 forward, 16 quant), code length}.
constexpr MacroblockVlc kMacroblockTypePShort[8] = {
    {0, 0}, {8, 3}, {2, 2}, {2, 2}, {10, 1}, {10, 1}, {10, 1}, {10, 1},
};

// Table B-3 (P pictures), codes of 5 and 6 bits: 6-bit peek v in 1..7, index v.
// Columns: {macroblock_type flags, code length}.
constexpr MacroblockVlc kMacroblockTypePLong[8] = {
    {0, 0}, {17, 6}, {18, 5}, {18, 5}, {26, 5}, {26, 5}, {1, 5}, {1, 5},
};

// Table B-4 (B pictures), codes of 2 to 4 bits: 6-bit peek v >= 8, index v >> 2.
// Columns: {macroblock_type flags, code length}.
constexpr MacroblockVlc kMacroblockTypeBShort[16] = {
    {0, 0}, {0, 0}, {8, 4}, {10, 4}, {4, 3}, {4, 3}, {6, 3}, {6, 3},
    {12, 2}, {12, 2}, {12, 2}, {12, 2}, {14, 2}, {14, 2}, {14, 2}, {14, 2},
};

// Table B-4 (B pictures), codes of 5 and 6 bits: 6-bit peek v in 1..7, index v.
// Columns: {macroblock_type flags, code length}.
constexpr MacroblockVlc kMacroblockTypeBLong[8] = {
    {0, 0}, {17, 6}, {22, 6}, {26, 6}, {30, 5}, {30, 5}, {1, 5}, {1, 5},
};


// --- One-lookup tables (lookup_tables.h) for a 6-bit peek v; v 0 begins no code (length 0).
namespace {

constexpr MacroblockTypeCodes BuildType(const MacroblockVlc* shortTable, int shortShift,
                                        const MacroblockVlc* longTable) {
  MacroblockTypeCodes t{};
  for (uint32_t v = 1; v < 64; ++v) {
    const MacroblockVlc& e = v >= 8 ? shortTable[v >> shortShift] : longTable[v];
    t.entry[v] = MacroblockCode{e.value, e.length};
  }
  t.entry[0] = MacroblockCode{0, 0};
  return t;
}

constexpr bool EveryCodeHasALength(const MacroblockTypeCodes& t) {
  for (uint32_t v = 1; v < 64; ++v)
    if (t.entry[v].length == 0) return false;
  return true;
}

}  // namespace

constexpr MacroblockTypeCodes kMacroblockTypePCodes = BuildType(kMacroblockTypePShort, 3, kMacroblockTypePLong);
constexpr MacroblockTypeCodes kMacroblockTypeBCodes = BuildType(kMacroblockTypeBShort, 2, kMacroblockTypeBLong);
static_assert(EveryCodeHasALength(kMacroblockTypePCodes) && EveryCodeHasALength(kMacroblockTypeBCodes),
              "length 0 must mean no code");

}  // namespace framelift
