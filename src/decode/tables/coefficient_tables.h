// Code tables of the block layer: Tables B-12 to B-15 of ISO/IEC 13818-2 and the alternate scan.
//
// Each variable-length table is split by the number of leading zeros of its codes, so that one
// fixed-size peek, a few threshold tests and one index find every code; the entry's length is then
// flushed. Every bit pattern of a sub-table's range finds its entry.
#pragma once
#include <cstdint>

namespace framelift {

// Run markers of a DCT coefficient entry; both carry level 0.
constexpr int8_t kDctEndOfBlock = 64;
constexpr int8_t kDctEscape = 65;

struct DctCoefficientVlc {
  int8_t run;     // zero coefficients before this one, or kDctEndOfBlock / kDctEscape
  int8_t level;   // magnitude; the sign bit follows the code
  int8_t length;  // code length in bits, without the sign bit
};

// Tables B-14 and B-15 dct_coefficients, expanded for a 16-bit peek v; v < 16 matches no code.
extern const DctCoefficientVlc
    kDctFirst[12];  // B-14 first non-intra coefficient, v >= 16384, (v >> 12) - 4
extern const DctCoefficientVlc kDctNext[12];       // B-14 other coefficients, v >= 16384, (v >> 12) - 4
extern const DctCoefficientVlc kDctB14Short[60];   // B-14, v 1024..16383, (v >> 8) - 4
extern const DctCoefficientVlc kDctB15Short[252];  // B-15, v >= 1024, (v >> 8) - 4
extern const DctCoefficientVlc kDctB14TenBit[8];   // B-14, v 512..1023, (v >> 6) - 8
extern const DctCoefficientVlc kDctB15TenBit[8];   // B-15, v 512..1023, (v >> 6) - 8
extern const DctCoefficientVlc kDct12Bit[16];      // both tables, v 256..511, (v >> 4) - 16
extern const DctCoefficientVlc kDct13Bit[16];      // both tables, v 128..255, (v >> 3) - 16
extern const DctCoefficientVlc kDct14Bit[16];      // both tables, v 64..127, (v >> 2) - 16
extern const DctCoefficientVlc kDct15Bit[16];      // both tables, v 32..63, (v >> 1) - 16
extern const DctCoefficientVlc kDct16Bit[16];      // both tables, v 16..31, v - 16

struct DcSizeVlc {
  uint8_t size;   // dct_dc_size
  int8_t length;  // code length in bits
};

// Tables B-12 and B-13 dct_dc_size. A 5-bit peek of 31 (11111) continues in the long table.
extern const DcSizeVlc kDcSizeLumaShort[32];    // 5-bit peek v, index v
extern const DcSizeVlc kDcSizeLumaLong[16];     // 9-bit peek v >= 496, index v - 496
extern const DcSizeVlc kDcSizeChromaShort[32];  // 5-bit peek v, index v
extern const DcSizeVlc kDcSizeChromaLong[32];   // 10-bit peek v >= 992, index v - 992

// Alternate scan (ISO/IEC 13818-2 7.3.1, alternate_scan 1): entry n is the raster position of the
// n-th coefficient in transmission order. The zigzag scan is zigzagScan (syntax/header_tables.h).
extern const uint8_t kAlternateScan[64];

}  // namespace framelift
