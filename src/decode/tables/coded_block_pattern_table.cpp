// Table B-9 coded_block_pattern, expanded for a 9-bit peek.
#include "decode/tables/lookup_tables.h"
#include "decode/tables/macroblock_tables.h"

namespace framelift {

// Table B-9, codes of 3 to 5 bits: 9-bit peek v >= 128, index v >> 4.
// Columns: {cbp, code length}.
constexpr MacroblockVlc kCodedBlockPatternShort[32] = {
    {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0},
    {62, 5}, {2, 5}, {61, 5}, {1, 5}, {56, 5}, {52, 5}, {44, 5}, {28, 5},
    {40, 5}, {20, 5}, {48, 5}, {12, 5}, {32, 4}, {32, 4}, {16, 4}, {16, 4},
    {8, 4}, {8, 4}, {4, 4}, {4, 4}, {60, 3}, {60, 3}, {60, 3}, {60, 3},
};

// Table B-9, codes of 6 to 8 bits: 9-bit peek v in 8..127, index v >> 1.
// Columns: {cbp, code length}.
constexpr MacroblockVlc kCodedBlockPatternMiddle[64] = {
    {0, 0}, {0, 0}, {0, 0}, {0, 0}, {58, 8}, {54, 8}, {46, 8}, {30, 8},
    {57, 8}, {53, 8}, {45, 8}, {29, 8}, {38, 8}, {26, 8}, {37, 8}, {25, 8},
    {43, 8}, {23, 8}, {51, 8}, {15, 8}, {42, 8}, {22, 8}, {50, 8}, {14, 8},
    {41, 8}, {21, 8}, {49, 8}, {13, 8}, {35, 8}, {19, 8}, {11, 8}, {7, 8},
    {34, 7}, {34, 7}, {18, 7}, {18, 7}, {10, 7}, {10, 7}, {6, 7}, {6, 7},
    {33, 7}, {33, 7}, {17, 7}, {17, 7}, {9, 7}, {9, 7}, {5, 7}, {5, 7},
    {63, 6}, {63, 6}, {63, 6}, {63, 6}, {3, 6}, {3, 6}, {3, 6}, {3, 6},
    {36, 6}, {36, 6}, {36, 6}, {36, 6}, {24, 6}, {24, 6}, {24, 6}, {24, 6},
};

// Table B-9, codes of 9 bits: 9-bit peek v in 1..7, index v (v 1 is 0000 0000 1, pattern 0).
// Columns: {cbp, code length}.
constexpr MacroblockVlc kCodedBlockPatternLong[8] = {
    {0, 0}, {0, 9}, {39, 9}, {27, 9}, {59, 9}, {55, 9}, {47, 9}, {31, 9},
};


// --- One-lookup table (lookup_tables.h) for a 9-bit peek v; v 0 begins no code (length 0).
namespace {

constexpr CodedBlockPatternCodes BuildPattern() {
  CodedBlockPatternCodes t{};
  for (uint32_t v = 1; v < 512; ++v) {
    const MacroblockVlc& e = v >= 128 ? kCodedBlockPatternShort[v >> 4]
                             : v >= 8 ? kCodedBlockPatternMiddle[v >> 1]
                                      : kCodedBlockPatternLong[v];
    t.entry[v] = MacroblockCode{e.value, e.length};
  }
  t.entry[0] = MacroblockCode{0, 0};
  return t;
}

constexpr bool EveryCodeHasALength(const CodedBlockPatternCodes& t) {
  for (uint32_t v = 1; v < 512; ++v)
    if (t.entry[v].length == 0) return false;
  return true;
}

}  // namespace

constexpr CodedBlockPatternCodes kCodedBlockPatternCodes = BuildPattern();
static_assert(EveryCodeHasALength(kCodedBlockPatternCodes), "length 0 must mean no code");

}  // namespace framelift
