// Table B-1 macroblock_address_increment, expanded for an 11-bit peek.
#include "decode/tables/lookup_tables.h"
#include "decode/tables/macroblock_tables.h"

namespace framelift {

// Table B-1, codes of 3 to 5 bits: 11-bit peek v in 128..1023, index v >> 6.
// Columns: {increment, code length}.
constexpr MacroblockVlc kAddressIncrementShort[16] = {
    {0, 0}, {0, 0}, {7, 5}, {6, 5}, {5, 4}, {5, 4}, {4, 4}, {4, 4},
    {3, 3}, {3, 3}, {3, 3}, {3, 3}, {2, 3}, {2, 3}, {2, 3}, {2, 3},
};

// Table B-1, codes of 7 to 11 bits: 11-bit peek v in 24..127, index v - 24.
// Columns: {increment, code length}.
constexpr MacroblockVlc kAddressIncrementLong[104] = {
    {33, 11}, {32, 11}, {31, 11}, {30, 11}, {29, 11}, {28, 11}, {27, 11}, {26, 11},
    {25, 11}, {24, 11}, {23, 11}, {22, 11}, {21, 10}, {21, 10}, {20, 10}, {20, 10},
    {19, 10}, {19, 10}, {18, 10}, {18, 10}, {17, 10}, {17, 10}, {16, 10}, {16, 10},
    {15, 8}, {15, 8}, {15, 8}, {15, 8}, {15, 8}, {15, 8}, {15, 8}, {15, 8},
    {14, 8}, {14, 8}, {14, 8}, {14, 8}, {14, 8}, {14, 8}, {14, 8}, {14, 8},
    {13, 8}, {13, 8}, {13, 8}, {13, 8}, {13, 8}, {13, 8}, {13, 8}, {13, 8},
    {12, 8}, {12, 8}, {12, 8}, {12, 8}, {12, 8}, {12, 8}, {12, 8}, {12, 8},
    {11, 8}, {11, 8}, {11, 8}, {11, 8}, {11, 8}, {11, 8}, {11, 8}, {11, 8},
    {10, 8}, {10, 8}, {10, 8}, {10, 8}, {10, 8}, {10, 8}, {10, 8}, {10, 8},
    {9, 7}, {9, 7}, {9, 7}, {9, 7}, {9, 7}, {9, 7}, {9, 7}, {9, 7},
    {9, 7}, {9, 7}, {9, 7}, {9, 7}, {9, 7}, {9, 7}, {9, 7}, {9, 7},
    {8, 7}, {8, 7}, {8, 7}, {8, 7}, {8, 7}, {8, 7}, {8, 7}, {8, 7},
    {8, 7}, {8, 7}, {8, 7}, {8, 7}, {8, 7}, {8, 7}, {8, 7}, {8, 7},
};


// --- One-lookup table (lookup_tables.h) for an 11-bit peek v.
namespace {

constexpr AddressIncrementCodes BuildAddressIncrement() {
  AddressIncrementCodes t{};
  for (uint32_t v = 0; v < 2048; ++v) {
    if (v >= 1024) {
      t.entry[v] = MacroblockCode{1, 1};
    } else if (v >= 128) {
      t.entry[v] = MacroblockCode{kAddressIncrementShort[v >> 6].value, kAddressIncrementShort[v >> 6].length};
    } else if (v >= 24) {
      t.entry[v] = MacroblockCode{kAddressIncrementLong[v - 24].value, kAddressIncrementLong[v - 24].length};
    } else if (v == 8) {  // 0000 0001 000
      t.entry[v] = MacroblockCode{kIncrementEscape, 11};
    } else if (v == 15) {  // 0000 0001 111
      t.entry[v] = MacroblockCode{kIncrementStuffing, 11};
    } else {
      t.entry[v] = MacroblockCode{0, 0};
    }
  }
  return t;
}

constexpr bool EveryCodeHasALength(const AddressIncrementCodes& t) {
  for (uint32_t v = 24; v < 2048; ++v)
    if (t.entry[v].length == 0) return false;
  return true;
}

}  // namespace

constexpr AddressIncrementCodes kAddressIncrementCodes = BuildAddressIncrement();
static_assert(EveryCodeHasALength(kAddressIncrementCodes), "length 0 must mean no code");

}  // namespace framelift
