// Tables B-12 and B-13 dct_dc_size_luminance and dct_dc_size_chrominance of ISO/IEC 13818-2,
// expanded for a 5-bit peek and a longer one for the codes that begin 11111.
#include "decode/tables/lookup_tables.h"
#include "decode/tables/coefficient_tables.h"

namespace framelift {

// Table B-12, 5-bit peek, index v; entry 31 (11111) is looked up in kDcSizeLumaLong.
// Columns: {dct_dc_size, code length}.
constexpr DcSizeVlc kDcSizeLumaShort[32] = {
    {1, 2}, {1, 2}, {1, 2}, {1, 2}, {1, 2}, {1, 2}, {1, 2}, {1, 2},
    {2, 2}, {2, 2}, {2, 2}, {2, 2}, {2, 2}, {2, 2}, {2, 2}, {2, 2},
    {0, 3}, {0, 3}, {0, 3}, {0, 3}, {3, 3}, {3, 3}, {3, 3}, {3, 3},
    {4, 3}, {4, 3}, {4, 3}, {4, 3}, {5, 4}, {5, 4}, {6, 5}, {0, 0},
};

// Table B-12, 9-bit peek v >= 496, index v - 496.
// Columns: {dct_dc_size, code length}.
constexpr DcSizeVlc kDcSizeLumaLong[16] = {
    {7, 6}, {7, 6}, {7, 6}, {7, 6}, {7, 6}, {7, 6}, {7, 6}, {7, 6},
    {8, 7}, {8, 7}, {8, 7}, {8, 7}, {9, 8}, {9, 8}, {10, 9}, {11, 9},
};

// Table B-13, 5-bit peek, index v; entry 31 (11111) is looked up in kDcSizeChromaLong.
// Columns: {dct_dc_size, code length}.
constexpr DcSizeVlc kDcSizeChromaShort[32] = {
    {0, 2}, {0, 2}, {0, 2}, {0, 2}, {0, 2}, {0, 2}, {0, 2}, {0, 2},
    {1, 2}, {1, 2}, {1, 2}, {1, 2}, {1, 2}, {1, 2}, {1, 2}, {1, 2},
    {2, 2}, {2, 2}, {2, 2}, {2, 2}, {2, 2}, {2, 2}, {2, 2}, {2, 2},
    {3, 3}, {3, 3}, {3, 3}, {3, 3}, {4, 4}, {4, 4}, {5, 5}, {0, 0},
};

// Table B-13, 10-bit peek v >= 992, index v - 992.
// Columns: {dct_dc_size, code length}.
constexpr DcSizeVlc kDcSizeChromaLong[32] = {
    {6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6},
    {6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6},
    {7, 7}, {7, 7}, {7, 7}, {7, 7}, {7, 7}, {7, 7}, {7, 7}, {7, 7},
    {8, 8}, {8, 8}, {8, 8}, {8, 8}, {9, 9}, {9, 9}, {10, 10}, {11, 10},
};


// --- One-lookup tables (lookup_tables.h): the 5-bit table, and the long one for the prefix 11111.
namespace {

constexpr DcSizeCode FromVlc(const DcSizeVlc& e) {
  return DcSizeCode{e.size, static_cast<uint8_t>(e.length)};
}

constexpr DcSizeLumaCodes BuildLuma() {
  DcSizeLumaCodes t{};
  for (uint32_t v = 0; v < 512; ++v) {
    const uint32_t c = v >> 4;
    t.entry[v] = FromVlc(c < 31 ? kDcSizeLumaShort[c] : kDcSizeLumaLong[(v - 496u) & 15u]);
  }
  return t;
}

constexpr DcSizeChromaCodes BuildChroma() {
  DcSizeChromaCodes t{};
  for (uint32_t v = 0; v < 1024; ++v) {
    const uint32_t c = v >> 5;
    t.entry[v] = FromVlc(c < 31 ? kDcSizeChromaShort[c] : kDcSizeChromaLong[(v - 992u) & 31u]);
  }
  return t;
}

}  // namespace

constexpr DcSizeLumaCodes kDcSizeLumaCodes = BuildLuma();
constexpr DcSizeChromaCodes kDcSizeChromaCodes = BuildChroma();

}  // namespace framelift
