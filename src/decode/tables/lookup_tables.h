// One-lookup code tables of the slice layer, built at compile time from the literal tables of
// Annex B of ISO/IEC 13818-2 (the split tables in the other files of this directory). Each is indexed
// directly by the bits the decoder peeks, so a code costs one load instead of a cascade of range
// tests; every entry equals what the split tables give for that peek value.
#pragma once
#include <cstdint>

namespace framelift {

// --- Tables B-14 and B-15 dct_coefficients. The first level is indexed by the next 10 bits and holds
// every code of up to 10 bits (peek values with at most six leading zeros); indices below
// kDctLongCodeIndices (seven or more leading zeros) continue in kDctLongCodes, indexed by the next 16
// bits, which are then below 512. Markers in `run`: kDctEndOfBlock, kDctEscape (coefficient_tables.h)
// and kDctNoCode (twelve leading zeros, no code; length 0).
constexpr int kDctShortBits = 10;
constexpr uint32_t kDctLongCodeIndices = 8;
constexpr uint8_t kDctNoCode = 66;

struct DctCode {
  uint8_t run;     // zero coefficients before this one, or a marker
  uint8_t level;   // magnitude; the sign bit follows the code
  uint8_t length;  // code length in bits, without the sign bit
  uint8_t unused;  // pads an entry to one 32-bit load
};

struct DctShortCodes {
  DctCode entry[1 << kDctShortBits];
};
struct DctLongCodes {
  DctCode entry[512];
};

// Table B-14 for every coefficient but the first of a non-intra block, Table B-14 for that first
// coefficient (the one-bit code "1" is run 0, level 1) and Table B-15; the codes of 12 to 16 bits
// are common to all three.
extern const DctShortCodes kDctB14Codes;
extern const DctShortCodes kDctB14FirstCodes;
extern const DctShortCodes kDctB15Codes;
extern const DctLongCodes kDctLongCodes;

// The same three tables indexed by the next 11 bits, the sign bit folded in: every code of up to
// 10 bits followed by its sign bit is one entry, whose length counts the sign bit. End of block and
// escape keep their own length; indices below kDctSignedLongIndices (seven or more leading zeros)
// hold kDctNoCode and continue in kDctLongCodes. When the 11 bits also hold the end_of_block code
// of the table after a run/level code and its sign ("10" in Table B-14, "0110" in B-15), the entry
// says so with that code's length. An entry is packed in 32 bits so that the reader shifts by it as
// loaded: bits 0..5 length, 6..7 the length of the end_of_block that follows (halved; 0: none
// seen), 8..15 run or marker, 16..23 level, 24..31 the sign bit repeated (0xFF for a negative
// level), so that an arithmetic shift makes the sign mask.
constexpr int kDctSignedBits = kDctShortBits + 1;
constexpr uint32_t kDctSignedLongIndices = kDctLongCodeIndices * 2;
constexpr uint32_t PackDctCode(uint32_t run, uint32_t level, uint32_t length, uint32_t negative,
                               uint32_t endOfBlockLength) {
  return length | (endOfBlockLength / 2) << 6 | run << 8 | level << 16 | (negative != 0 ? 0xFFu << 24 : 0);
}
constexpr uint32_t DctPackedLength(uint32_t e) { return e & 63; }
// The length of the end_of_block code right after this code and its sign bit, 0 when not seen.
constexpr uint32_t DctPackedEndOfBlockLength(uint32_t e) { return (e >> 5) & 6; }
constexpr uint32_t DctPackedRun(uint32_t e) { return (e >> 8) & 0xFF; }
constexpr uint32_t DctPackedLevel(uint32_t e) { return (e >> 16) & 0xFF; }
// -1 for a negative level, else 0.
constexpr int32_t DctPackedSignMask(uint32_t e) { return -static_cast<int32_t>(e >> 31); }
struct DctSignedCodes {
  uint32_t entry[1 << kDctSignedBits];
};
extern const DctSignedCodes kDctB14SignedCodes;
extern const DctSignedCodes kDctB14FirstSignedCodes;
extern const DctSignedCodes kDctB15SignedCodes;

// --- Tables B-12 and B-13 dct_dc_size, indexed by the next 9 (luminance) or 10 (chrominance) bits.
struct DcSizeCode {
  uint8_t size;    // dct_dc_size
  uint8_t length;  // code length in bits
};
struct DcSizeLumaCodes {
  DcSizeCode entry[512];
};
struct DcSizeChromaCodes {
  DcSizeCode entry[1024];
};
extern const DcSizeLumaCodes kDcSizeLumaCodes;
extern const DcSizeChromaCodes kDcSizeChromaCodes;

// --- Macroblock header codes. `length` 0 marks a peek value that begins no code.
struct MacroblockCode {
  uint8_t value;
  uint8_t length;  // code length in bits
};

// Table B-1 macroblock_address_increment by an 11-bit peek, with the two markers below.
constexpr uint8_t kIncrementEscape = 0xFE;    // macroblock_escape: 33 more, read on
constexpr uint8_t kIncrementStuffing = 0xFF;  // macroblock_stuffing: read on
struct AddressIncrementCodes {
  MacroblockCode entry[2048];
};
extern const AddressIncrementCodes kAddressIncrementCodes;

// Tables B-3 and B-4 macroblock_type by a 6-bit peek, Table B-9 coded_block_pattern by a 9-bit peek.
struct MacroblockTypeCodes {
  MacroblockCode entry[64];
};
struct CodedBlockPatternCodes {
  MacroblockCode entry[512];
};
extern const MacroblockTypeCodes kMacroblockTypePCodes;
extern const MacroblockTypeCodes kMacroblockTypeBCodes;
extern const CodedBlockPatternCodes kCodedBlockPatternCodes;

// Table B-10 motion_code magnitudes by the 9-bit peek after the code's leading 0 (value and length
// as in kMotionCodeShort and its siblings: length after the leading 0, sign excluded).
struct MotionCode {
  int8_t value;
  uint8_t length;
};
struct MotionCodes {
  MotionCode entry[512];
};
extern const MotionCodes kMotionCodes;

}  // namespace framelift
