// Table B-14 and B-15 DCT coefficient codes of ISO/IEC 13818-2, expanded for a 16-bit peek.
// Table B-14 is also the coefficient table of ISO/IEC 11172-2 (2.4.3.7), with its own escape.
#include "decode/tables/lookup_tables.h"
#include "decode/tables/coefficient_tables.h"

namespace framelift {

namespace {
constexpr int8_t kEob = kDctEndOfBlock;
constexpr int8_t kEsc = kDctEscape;
}  // namespace

// Table B-14, first coefficient of a non-intra block, codes of 1 to 4 bits;
// 16-bit peek v >= 16384, index (v >> 12) - 4.
// Columns: {run, level, code length without the sign bit}.
constexpr DctCoefficientVlc kDctFirst[12] = {
    {0, 2, 4}, {2, 1, 4}, {1, 1, 3}, {1, 1, 3},
    {0, 1, 1}, {0, 1, 1}, {0, 1, 1}, {0, 1, 1},
    {0, 1, 1}, {0, 1, 1}, {0, 1, 1}, {0, 1, 1},
};

// Table B-14, every other coefficient, codes of 2 to 4 bits;
// 16-bit peek v >= 16384, index (v >> 12) - 4.
// Columns: {run, level, code length without the sign bit}.
constexpr DctCoefficientVlc kDctNext[12] = {
    {0, 2, 4}, {2, 1, 4}, {1, 1, 3}, {1, 1, 3},
    {kEob, 0, 2}, {kEob, 0, 2}, {kEob, 0, 2}, {kEob, 0, 2},
    {0, 1, 2}, {0, 1, 2}, {0, 1, 2}, {0, 1, 2},
};

// Table B-14, codes of 5 to 8 bits and escape;
// 16-bit peek v 1024..16383, index (v >> 8) - 4.
// Columns: {run, level, code length without the sign bit}.
constexpr DctCoefficientVlc kDctB14Short[60] = {
    {kEsc, 0, 6}, {kEsc, 0, 6}, {kEsc, 0, 6}, {kEsc, 0, 6},
    {2, 2, 7}, {2, 2, 7}, {9, 1, 7}, {9, 1, 7},
    {0, 4, 7}, {0, 4, 7}, {8, 1, 7}, {8, 1, 7},
    {7, 1, 6}, {7, 1, 6}, {7, 1, 6}, {7, 1, 6},
    {6, 1, 6}, {6, 1, 6}, {6, 1, 6}, {6, 1, 6},
    {1, 2, 6}, {1, 2, 6}, {1, 2, 6}, {1, 2, 6},
    {5, 1, 6}, {5, 1, 6}, {5, 1, 6}, {5, 1, 6},
    {13, 1, 8}, {0, 6, 8}, {12, 1, 8}, {11, 1, 8},
    {3, 2, 8}, {1, 3, 8}, {0, 5, 8}, {10, 1, 8},
    {0, 3, 5}, {0, 3, 5}, {0, 3, 5}, {0, 3, 5},
    {0, 3, 5}, {0, 3, 5}, {0, 3, 5}, {0, 3, 5},
    {4, 1, 5}, {4, 1, 5}, {4, 1, 5}, {4, 1, 5},
    {4, 1, 5}, {4, 1, 5}, {4, 1, 5}, {4, 1, 5},
    {3, 1, 5}, {3, 1, 5}, {3, 1, 5}, {3, 1, 5},
    {3, 1, 5}, {3, 1, 5}, {3, 1, 5}, {3, 1, 5},
};

// Table B-15, codes of 2 to 8 bits, end_of_block and escape;
// 16-bit peek v >= 1024, index (v >> 8) - 4.
// Columns: {run, level, code length without the sign bit}.
constexpr DctCoefficientVlc kDctB15Short[252] = {
    {kEsc, 0, 6}, {kEsc, 0, 6}, {kEsc, 0, 6}, {kEsc, 0, 6},
    {7, 1, 7}, {7, 1, 7}, {8, 1, 7}, {8, 1, 7},
    {6, 1, 7}, {6, 1, 7}, {2, 2, 7}, {2, 2, 7},
    {0, 7, 6}, {0, 7, 6}, {0, 7, 6}, {0, 7, 6},
    {0, 6, 6}, {0, 6, 6}, {0, 6, 6}, {0, 6, 6},
    {4, 1, 6}, {4, 1, 6}, {4, 1, 6}, {4, 1, 6},
    {5, 1, 6}, {5, 1, 6}, {5, 1, 6}, {5, 1, 6},
    {1, 5, 8}, {11, 1, 8}, {0, 11, 8}, {0, 10, 8},
    {13, 1, 8}, {12, 1, 8}, {3, 2, 8}, {1, 4, 8},
    {2, 1, 5}, {2, 1, 5}, {2, 1, 5}, {2, 1, 5},
    {2, 1, 5}, {2, 1, 5}, {2, 1, 5}, {2, 1, 5},
    {1, 2, 5}, {1, 2, 5}, {1, 2, 5}, {1, 2, 5},
    {1, 2, 5}, {1, 2, 5}, {1, 2, 5}, {1, 2, 5},
    {3, 1, 5}, {3, 1, 5}, {3, 1, 5}, {3, 1, 5},
    {3, 1, 5}, {3, 1, 5}, {3, 1, 5}, {3, 1, 5},
    {1, 1, 3}, {1, 1, 3}, {1, 1, 3}, {1, 1, 3},
    {1, 1, 3}, {1, 1, 3}, {1, 1, 3}, {1, 1, 3},
    {1, 1, 3}, {1, 1, 3}, {1, 1, 3}, {1, 1, 3},
    {1, 1, 3}, {1, 1, 3}, {1, 1, 3}, {1, 1, 3},
    {1, 1, 3}, {1, 1, 3}, {1, 1, 3}, {1, 1, 3},
    {1, 1, 3}, {1, 1, 3}, {1, 1, 3}, {1, 1, 3},
    {1, 1, 3}, {1, 1, 3}, {1, 1, 3}, {1, 1, 3},
    {1, 1, 3}, {1, 1, 3}, {1, 1, 3}, {1, 1, 3},
    {kEob, 0, 4}, {kEob, 0, 4}, {kEob, 0, 4}, {kEob, 0, 4},
    {kEob, 0, 4}, {kEob, 0, 4}, {kEob, 0, 4}, {kEob, 0, 4},
    {kEob, 0, 4}, {kEob, 0, 4}, {kEob, 0, 4}, {kEob, 0, 4},
    {kEob, 0, 4}, {kEob, 0, 4}, {kEob, 0, 4}, {kEob, 0, 4},
    {0, 3, 4}, {0, 3, 4}, {0, 3, 4}, {0, 3, 4},
    {0, 3, 4}, {0, 3, 4}, {0, 3, 4}, {0, 3, 4},
    {0, 3, 4}, {0, 3, 4}, {0, 3, 4}, {0, 3, 4},
    {0, 3, 4}, {0, 3, 4}, {0, 3, 4}, {0, 3, 4},
    {0, 1, 2}, {0, 1, 2}, {0, 1, 2}, {0, 1, 2},
    {0, 1, 2}, {0, 1, 2}, {0, 1, 2}, {0, 1, 2},
    {0, 1, 2}, {0, 1, 2}, {0, 1, 2}, {0, 1, 2},
    {0, 1, 2}, {0, 1, 2}, {0, 1, 2}, {0, 1, 2},
    {0, 1, 2}, {0, 1, 2}, {0, 1, 2}, {0, 1, 2},
    {0, 1, 2}, {0, 1, 2}, {0, 1, 2}, {0, 1, 2},
    {0, 1, 2}, {0, 1, 2}, {0, 1, 2}, {0, 1, 2},
    {0, 1, 2}, {0, 1, 2}, {0, 1, 2}, {0, 1, 2},
    {0, 1, 2}, {0, 1, 2}, {0, 1, 2}, {0, 1, 2},
    {0, 1, 2}, {0, 1, 2}, {0, 1, 2}, {0, 1, 2},
    {0, 1, 2}, {0, 1, 2}, {0, 1, 2}, {0, 1, 2},
    {0, 1, 2}, {0, 1, 2}, {0, 1, 2}, {0, 1, 2},
    {0, 1, 2}, {0, 1, 2}, {0, 1, 2}, {0, 1, 2},
    {0, 1, 2}, {0, 1, 2}, {0, 1, 2}, {0, 1, 2},
    {0, 1, 2}, {0, 1, 2}, {0, 1, 2}, {0, 1, 2},
    {0, 1, 2}, {0, 1, 2}, {0, 1, 2}, {0, 1, 2},
    {0, 2, 3}, {0, 2, 3}, {0, 2, 3}, {0, 2, 3},
    {0, 2, 3}, {0, 2, 3}, {0, 2, 3}, {0, 2, 3},
    {0, 2, 3}, {0, 2, 3}, {0, 2, 3}, {0, 2, 3},
    {0, 2, 3}, {0, 2, 3}, {0, 2, 3}, {0, 2, 3},
    {0, 2, 3}, {0, 2, 3}, {0, 2, 3}, {0, 2, 3},
    {0, 2, 3}, {0, 2, 3}, {0, 2, 3}, {0, 2, 3},
    {0, 2, 3}, {0, 2, 3}, {0, 2, 3}, {0, 2, 3},
    {0, 2, 3}, {0, 2, 3}, {0, 2, 3}, {0, 2, 3},
    {0, 4, 5}, {0, 4, 5}, {0, 4, 5}, {0, 4, 5},
    {0, 4, 5}, {0, 4, 5}, {0, 4, 5}, {0, 4, 5},
    {0, 5, 5}, {0, 5, 5}, {0, 5, 5}, {0, 5, 5},
    {0, 5, 5}, {0, 5, 5}, {0, 5, 5}, {0, 5, 5},
    {9, 1, 7}, {9, 1, 7}, {1, 3, 7}, {1, 3, 7},
    {10, 1, 7}, {10, 1, 7}, {0, 8, 7}, {0, 8, 7},
    {0, 9, 7}, {0, 9, 7}, {0, 12, 8}, {0, 13, 8},
    {2, 3, 8}, {4, 2, 8}, {0, 14, 8}, {0, 15, 8},
};

// Table B-14, codes of 10 bits;
// 16-bit peek v 512..1023, index (v >> 6) - 8.
// Columns: {run, level, code length without the sign bit}.
constexpr DctCoefficientVlc kDctB14TenBit[8] = {
    {16, 1, 10}, {5, 2, 10}, {0, 7, 10}, {2, 3, 10},
    {1, 4, 10}, {15, 1, 10}, {14, 1, 10}, {4, 2, 10},
};

// Table B-15, codes of 9 and 10 bits;
// 16-bit peek v 512..1023, index (v >> 6) - 8.
// Columns: {run, level, code length without the sign bit}.
constexpr DctCoefficientVlc kDctB15TenBit[8] = {
    {5, 2, 9}, {5, 2, 9}, {14, 1, 9}, {14, 1, 9},
    {2, 4, 10}, {16, 1, 10}, {15, 1, 9}, {15, 1, 9},
};

// Tables B-14 and B-15, codes of 12 bits;
// 16-bit peek v 256..511, index (v >> 4) - 16.
// Table B-15 leaves six of these codes unused; they decode as in Table B-14.
// Columns: {run, level, code length without the sign bit}.
constexpr DctCoefficientVlc kDct12Bit[16] = {
    {0, 11, 12}, {8, 2, 12}, {4, 3, 12}, {0, 10, 12},
    {2, 4, 12}, {7, 2, 12}, {21, 1, 12}, {20, 1, 12},
    {0, 9, 12}, {19, 1, 12}, {18, 1, 12}, {1, 5, 12},
    {3, 3, 12}, {0, 8, 12}, {6, 2, 12}, {17, 1, 12},
};

// Tables B-14 and B-15, codes of 13 bits;
// 16-bit peek v 128..255, index (v >> 3) - 16.
// Table B-15 leaves four of these codes unused; they decode as in Table B-14.
// Columns: {run, level, code length without the sign bit}.
constexpr DctCoefficientVlc kDct13Bit[16] = {
    {10, 2, 13}, {9, 2, 13}, {5, 3, 13}, {3, 4, 13},
    {2, 5, 13}, {1, 7, 13}, {1, 6, 13}, {0, 15, 13},
    {0, 14, 13}, {0, 13, 13}, {0, 12, 13}, {26, 1, 13},
    {25, 1, 13}, {24, 1, 13}, {23, 1, 13}, {22, 1, 13},
};

// Tables B-14 and B-15, codes of 14 bits;
// 16-bit peek v 64..127, index (v >> 2) - 16.
// Columns: {run, level, code length without the sign bit}.
constexpr DctCoefficientVlc kDct14Bit[16] = {
    {0, 31, 14}, {0, 30, 14}, {0, 29, 14}, {0, 28, 14},
    {0, 27, 14}, {0, 26, 14}, {0, 25, 14}, {0, 24, 14},
    {0, 23, 14}, {0, 22, 14}, {0, 21, 14}, {0, 20, 14},
    {0, 19, 14}, {0, 18, 14}, {0, 17, 14}, {0, 16, 14},
};

// Tables B-14 and B-15, codes of 15 bits;
// 16-bit peek v 32..63, index (v >> 1) - 16.
// Columns: {run, level, code length without the sign bit}.
constexpr DctCoefficientVlc kDct15Bit[16] = {
    {0, 40, 15}, {0, 39, 15}, {0, 38, 15}, {0, 37, 15},
    {0, 36, 15}, {0, 35, 15}, {0, 34, 15}, {0, 33, 15},
    {0, 32, 15}, {1, 14, 15}, {1, 13, 15}, {1, 12, 15},
    {1, 11, 15}, {1, 10, 15}, {1, 9, 15}, {1, 8, 15},
};

// Tables B-14 and B-15, codes of 16 bits;
// 16-bit peek v 16..31, index v - 16.
// Columns: {run, level, code length without the sign bit}.
constexpr DctCoefficientVlc kDct16Bit[16] = {
    {1, 18, 16}, {1, 17, 16}, {1, 16, 16}, {1, 15, 16},
    {6, 3, 16}, {16, 2, 16}, {15, 2, 16}, {14, 2, 16},
    {13, 2, 16}, {12, 2, 16}, {11, 2, 16}, {31, 1, 16},
    {30, 1, 16}, {29, 1, 16}, {28, 1, 16}, {27, 1, 16},
};


// --- One-lookup tables (lookup_tables.h), built from the tables above as the split lookup reads them.
namespace {

constexpr DctCode FromVlc(const DctCoefficientVlc& e) {
  return DctCode{static_cast<uint8_t>(e.run), static_cast<uint8_t>(e.level), static_cast<uint8_t>(e.length), 0};
}

// v: a 16-bit peek of at least 512 (at most six leading zeros); only its top 10 bits matter.
constexpr DctCode ShortCode(uint32_t v, bool tableOne, bool firstCoefficient) {
  if (firstCoefficient && v >= 16384) return FromVlc(kDctFirst[(v >> 12) - 4]);
  if (tableOne) {
    if (v >= 1024) return FromVlc(kDctB15Short[(v >> 8) - 4]);
    return FromVlc(kDctB15TenBit[(v >> 6) - 8]);
  }
  if (v >= 16384) return FromVlc(kDctNext[(v >> 12) - 4]);
  if (v >= 1024) return FromVlc(kDctB14Short[(v >> 8) - 4]);
  return FromVlc(kDctB14TenBit[(v >> 6) - 8]);
}

constexpr DctShortCodes BuildShortCodes(bool tableOne, bool firstCoefficient) {
  DctShortCodes t{};
  for (uint32_t i = kDctLongCodeIndices; i < (1u << kDctShortBits); ++i) {
    t.entry[i] = ShortCode(i << 6, tableOne, firstCoefficient);
  }
  // Indices below kDctLongCodeIndices continue in kDctLongCodes.
  for (uint32_t i = 0; i < kDctLongCodeIndices; ++i) t.entry[i] = DctCode{kDctNoCode, 0, 0, 0};
  return t;
}

// The 11-bit table of `codes`: index k is the 10-bit index k >> 1 and one more bit, which is the
// sign bit of a run/level code of 10 bits; shorter codes find theirs further up in k, and after it
// possibly the whole end_of_block code of the table (`endOfBlock`, `endOfBlockLength` bits).
constexpr DctSignedCodes BuildSignedCodes(const DctShortCodes& codes, uint32_t endOfBlock,
                                          uint32_t endOfBlockLength) {
  DctSignedCodes t{};
  for (uint32_t k = 0; k < (1u << kDctSignedBits); ++k) {
    const DctCode e = codes.entry[k >> 1];
    if (e.run < kDctEndOfBlock) {
      const uint32_t length = e.length + 1u;
      const uint32_t negative = (k >> (kDctSignedBits - length)) & 1;
      uint32_t followedBy = 0;
      if (length + endOfBlockLength <= kDctSignedBits) {
        const uint32_t next = (k >> (kDctSignedBits - length - endOfBlockLength)) & ((1u << endOfBlockLength) - 1);
        if (next == endOfBlock) followedBy = endOfBlockLength;
      }
      t.entry[k] = PackDctCode(e.run, e.level, length, negative, followedBy);
    } else {
      t.entry[k] = PackDctCode(e.run, e.level, e.length, 0, 0);
    }
  }
  return t;
}

constexpr DctLongCodes BuildLongCodes() {
  DctLongCodes t{};
  for (uint32_t v = 0; v < 512; ++v) {
    if (v >= 256) {
      t.entry[v] = FromVlc(kDct12Bit[(v >> 4) - 16]);
    } else if (v >= 128) {
      t.entry[v] = FromVlc(kDct13Bit[(v >> 3) - 16]);
    } else if (v >= 64) {
      t.entry[v] = FromVlc(kDct14Bit[(v >> 2) - 16]);
    } else if (v >= 32) {
      t.entry[v] = FromVlc(kDct15Bit[(v >> 1) - 16]);
    } else if (v >= 16) {
      t.entry[v] = FromVlc(kDct16Bit[v - 16]);
    } else {
      t.entry[v] = DctCode{kDctNoCode, 0, 0, 0};
    }
  }
  return t;
}

}  // namespace

constexpr DctShortCodes kDctB14Codes = BuildShortCodes(false, false);
constexpr DctShortCodes kDctB14FirstCodes = BuildShortCodes(false, true);
constexpr DctShortCodes kDctB15Codes = BuildShortCodes(true, false);
constexpr DctLongCodes kDctLongCodes = BuildLongCodes();
// end_of_block: Table B-14 "10", Table B-15 "0110"; the first coefficient is followed by B-14 codes.
constexpr DctSignedCodes kDctB14SignedCodes = BuildSignedCodes(kDctB14Codes, 2, 2);
constexpr DctSignedCodes kDctB14FirstSignedCodes = BuildSignedCodes(kDctB14FirstCodes, 2, 2);
constexpr DctSignedCodes kDctB15SignedCodes = BuildSignedCodes(kDctB15Codes, 6, 4);

}  // namespace framelift
