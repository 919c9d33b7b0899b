// The one-lookup code tables against the split tables they are built from, for every peek value
// (every code and every pattern that begins none), read the way the split tables are read.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "decode/tables/coefficient_tables.h"
#include "decode/tables/lookup_tables.h"
#include "decode/tables/macroblock_tables.h"
#include "decode/tables/motion_tables.h"

namespace framelift {
namespace {

// The split lookup of a 16-bit peek v: Table B-14 with `top` (kDctFirst or kDctNext) or Table B-15;
// null when v < 16.
const DctCoefficientVlc* SplitCode(uint32_t v, bool tableOne, const DctCoefficientVlc* top) {
  if (!tableOne && v >= 16384) return &top[(v >> 12) - 4];
  if (v >= 1024) return tableOne ? &kDctB15Short[(v >> 8) - 4] : &kDctB14Short[(v >> 8) - 4];
  if (v >= 512) return tableOne ? &kDctB15TenBit[(v >> 6) - 8] : &kDctB14TenBit[(v >> 6) - 8];
  if (v >= 256) return &kDct12Bit[(v >> 4) - 16];
  if (v >= 128) return &kDct13Bit[(v >> 3) - 16];
  if (v >= 64) return &kDct14Bit[(v >> 2) - 16];
  if (v >= 32) return &kDct15Bit[(v >> 1) - 16];
  if (v >= 16) return &kDct16Bit[v - 16];
  return nullptr;
}

// The two-level lookup the block decoders make.
DctCode LookupCode(uint32_t v, const DctShortCodes& table) {
  const uint32_t index = v >> (16 - kDctShortBits);
  return index >= kDctLongCodeIndices ? table.entry[index] : kDctLongCodes.entry[v];
}

// The one-lookup table against the split tables (Table B-14 with `top`, or Table B-15) for every
// 16-bit peek.
void ExpectSameCodes(const char* what, const DctShortCodes& table, bool tableOne, const DctCoefficientVlc* top) {
  for (uint32_t v = 0; v < 65536; ++v) {
    SCOPED_TRACE(testing::Message() << what << " v " << v);
    const DctCoefficientVlc* split = SplitCode(v, tableOne, top);
    const DctCode code = LookupCode(v, table);
    if (split == nullptr) {
      ASSERT_EQ(code.run, kDctNoCode);
      continue;
    }
    ASSERT_EQ(code.run, static_cast<uint8_t>(split->run));
    ASSERT_EQ(code.level, static_cast<uint8_t>(split->level));
    ASSERT_EQ(code.length, static_cast<uint8_t>(split->length));
  }
}

TEST(LookupTablesTest, DctCoefficientCodesForEverySixteenBitPeek) {
  ExpectSameCodes("B-14", kDctB14Codes, false, kDctNext);
  ExpectSameCodes("B-15", kDctB15Codes, true, kDctNext);
  // The first coefficient of a non-intra block, where "1" is run 0, level 1.
  ExpectSameCodes("B-14 first", kDctB14FirstCodes, false, kDctFirst);
}

// The signed 11-bit table against the split tables: every code of up to 10 bits with its sign bit
// is one entry (length with the sign bit, the sign repeated in the top byte, the end of block of
// the table when the rest of the 11 bits begins with it); end of block and escape keep their
// length; peeks with seven or more leading zeros continue in kDctLongCodes.
void ExpectSameSignedCodes(const char* what, const DctSignedCodes& table, bool tableOne, const DctCoefficientVlc* top) {
  const std::string endOfBlock = tableOne ? "0110" : "10";
  for (uint32_t k = 0; k < (1u << kDctSignedBits); ++k) {
    SCOPED_TRACE(testing::Message() << what << " k " << k);
    const uint32_t e = table.entry[k];
    if (k < kDctSignedLongIndices) {
      ASSERT_EQ(DctPackedRun(e), kDctNoCode);
      continue;
    }
    const DctCoefficientVlc* split = SplitCode(k << (16 - kDctSignedBits), tableOne, top);
    ASSERT_NE(split, nullptr);
    ASSERT_EQ(DctPackedRun(e), static_cast<uint8_t>(split->run));
    ASSERT_EQ(DctPackedLevel(e), static_cast<uint8_t>(split->level));
    if (split->run == kDctEndOfBlock || split->run == kDctEscape) {
      ASSERT_EQ(DctPackedLength(e), static_cast<uint32_t>(split->length));
      ASSERT_EQ(e >> 24, 0u);
      continue;
    }
    ASSERT_LE(split->length, 10);
    ASSERT_EQ(DctPackedLength(e), static_cast<uint32_t>(split->length + 1));
    const uint32_t signBit = (k >> (kDctSignedBits - 1 - split->length)) & 1;
    ASSERT_EQ(e >> 24, signBit != 0 ? 0xFFu : 0u);
    ASSERT_EQ(DctPackedSignMask(e), signBit != 0 ? -1 : 0);
    std::string rest;  // the bits of k after the code and its sign
    for (int b = kDctSignedBits - 2 - split->length; b >= 0; --b) rest += ((k >> b) & 1) != 0 ? '1' : '0';
    const bool endsBlock = rest.compare(0, endOfBlock.size(), endOfBlock) == 0 && rest.size() >= endOfBlock.size();
    ASSERT_EQ(DctPackedEndOfBlockLength(e), endsBlock ? endOfBlock.size() : 0u);
  }
}

TEST(LookupTablesTest, SignedDctCoefficientCodesForEveryElevenBitPeek) {
  ExpectSameSignedCodes("B-14", kDctB14SignedCodes, false, kDctNext);
  ExpectSameSignedCodes("B-15", kDctB15SignedCodes, true, kDctNext);
  ExpectSameSignedCodes("B-14 first", kDctB14FirstSignedCodes, false, kDctFirst);
}

TEST(LookupTablesTest, DcSizeCodesForEveryPeek) {
  for (uint32_t v = 0; v < 512; ++v) {
    const uint32_t c = v >> 4;
    const DcSizeVlc& split = c < 31 ? kDcSizeLumaShort[c] : kDcSizeLumaLong[v - 496];
    EXPECT_EQ(kDcSizeLumaCodes.entry[v].size, split.size) << v;
    EXPECT_EQ(kDcSizeLumaCodes.entry[v].length, split.length) << v;
  }
  for (uint32_t v = 0; v < 1024; ++v) {
    const uint32_t c = v >> 5;
    const DcSizeVlc& split = c < 31 ? kDcSizeChromaShort[c] : kDcSizeChromaLong[v - 992];
    EXPECT_EQ(kDcSizeChromaCodes.entry[v].size, split.size) << v;
    EXPECT_EQ(kDcSizeChromaCodes.entry[v].length, split.length) << v;
  }
}

TEST(LookupTablesTest, MacroblockCodesForEveryPeek) {
  for (uint32_t v = 0; v < 2048; ++v) {
    const MacroblockCode e = kAddressIncrementCodes.entry[v];
    if (v >= 1024) {
      EXPECT_EQ(e.value, 1) << v;
      EXPECT_EQ(e.length, 1) << v;
    } else if (v >= 24) {
      const MacroblockVlc& split = v >= 128 ? kAddressIncrementShort[v >> 6] : kAddressIncrementLong[v - 24];
      EXPECT_EQ(e.value, split.value) << v;
      EXPECT_EQ(e.length, split.length) << v;
    } else if (v == 8) {
      EXPECT_EQ(e.value, kIncrementEscape);
      EXPECT_EQ(e.length, 11);
    } else if (v == 15) {
      EXPECT_EQ(e.value, kIncrementStuffing);
      EXPECT_EQ(e.length, 11);
    } else {
      EXPECT_EQ(e.length, 0) << v;
    }
  }
  for (uint32_t v = 0; v < 64; ++v) {
    const MacroblockCode p = kMacroblockTypePCodes.entry[v];
    const MacroblockCode b = kMacroblockTypeBCodes.entry[v];
    if (v == 0) {
      EXPECT_EQ(p.length, 0);
      EXPECT_EQ(b.length, 0);
      continue;
    }
    const MacroblockVlc& splitP = v >= 8 ? kMacroblockTypePShort[v >> 3] : kMacroblockTypePLong[v];
    const MacroblockVlc& splitB = v >= 8 ? kMacroblockTypeBShort[v >> 2] : kMacroblockTypeBLong[v];
    EXPECT_EQ(p.value, splitP.value) << v;
    EXPECT_EQ(p.length, splitP.length) << v;
    EXPECT_EQ(b.value, splitB.value) << v;
    EXPECT_EQ(b.length, splitB.length) << v;
  }
  for (uint32_t v = 0; v < 512; ++v) {
    const MacroblockCode e = kCodedBlockPatternCodes.entry[v];
    if (v == 0) {
      EXPECT_EQ(e.length, 0);
      continue;
    }
    const MacroblockVlc& split = v >= 128 ? kCodedBlockPatternShort[v >> 4]
                                 : v >= 8 ? kCodedBlockPatternMiddle[v >> 1]
                                          : kCodedBlockPatternLong[v];
    EXPECT_EQ(e.value, split.value) << v;
    EXPECT_EQ(e.length, split.length) << v;
  }
  for (uint32_t v = 0; v < 512; ++v) {
    const MotionCode e = kMotionCodes.entry[v];
    if (v < 12) {
      EXPECT_EQ(e.length, 0) << v;
      continue;
    }
    const MotionVlc& split = v >= 64 ? kMotionCodeShort[v >> 6] : v >= 24 ? kMotionCodeMiddle[v >> 3] : kMotionCodeLong[v - 12];
    EXPECT_EQ(e.value, split.value) << v;
    EXPECT_EQ(e.length, split.length) << v;
  }
}

}  // namespace
}  // namespace framelift
