// DecodeMacroblock: which blocks a pattern codes (4:2:0, 4:2:2, 4:4:4), quantiser updates and the
// motion-vector predictor resets of intra, concealment and no-motion macroblocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "decode/slice_bench.h"

namespace framelift {
namespace {

using framelift_test::BitWriter;
using framelift_test::SliceBench;

constexpr uint32_t kMarker = 0xA5;

bool BlockIsZero(const int16_t* block) {
  for (int k = 0; k < 64; ++k)
    if (block[k] != 0) return false;
  return true;
}

void SetPredictors(framelift_test::DecoderSeam& d, int16_t value) {
  for (auto& r : d.Pmv())
    for (auto& s : r) s[0] = s[1] = value;
}

TEST(MacroblockTest, PatternSelectsBlocksMostSignificantBitFirst) {
  struct Case {
    const char* name;
    uint8_t chromaFormat;
    const char* cbpCode;  // Table B-9 code, then the coded_block_pattern_1/2 extension bits
    uint32_t pattern;     // the expected cbp, block 0 in the top bit
  };
  const Case cases[] = {
      {"420_cbp_33", 1, "0010100", 33},           // 100001: blocks 0 and 5
      {"422_cbp_60_ext_11", 2, "111" "11", 243},  // 1111 0011: blocks 0-3, 6, 7
      {"422_cbp_1_ext_10", 2, "01011" "10", 6},   // 0000 0110: blocks 5, 6
      {"444_cbp_2_ext_100001", 3, "01001" "100001", 161},  // blocks 4, 6, 11
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SliceBench bench;
    ASSERT_EQ(bench.Allocate(32, 32, true, c.chromaFormat), kOk);
    framelift_test::DecoderSeam& d = bench;
    for (uint8_t& w : bench.h().non_intra_quantiser_matrix) w = 16;
    for (uint8_t& w : bench.h().chroma_non_intra_quantiser_matrix) w = 16;
    bench.h().picture_coding_type = 2;
    d.QuantiserScale() = 8;
    BitWriter w;
    w.Code("01");  // macroblock_type: pattern only (frame_pred_frame_dct 1: no dct_type)
    w.Code(c.cbpCode);
    const int blockCount = d.BlocksPerMacroblock();
    for (int i = 0; i < blockCount; ++i) {
      if ((c.pattern >> (blockCount - 1 - i)) & 1) w.Code("10" "10");  // run 0 level +1, end_of_block
    }
    w.Bits(kMarker, 8).Bits(0, 32);
    bench.Feed(w);
    bench.Picture(2);
    SetPredictors(d, 4);
    MacroblockModes modes;
    DcPredictors dc;
    dc.y = 9;
    ASSERT_EQ(d.Decoder().DecodeMacroblock(modes, dc), 1);
    for (int i = 0; i < blockCount; ++i) {
      const bool coded = (c.pattern >> (blockCount - 1 - i)) & 1;
      EXPECT_EQ(!BlockIsZero(d.Block(i)), coded) << "block " << i;
    }
    EXPECT_EQ(bench.SliceReader().GetBits(8), kMarker);
    // The reconstruction reads the coded blocks and leaves every block zero for the next
    // macroblock, which decodes into them without a clear.
    d.Decoder().ReconstructMacroblock(0, modes);
    for (int i = 0; i < framelift::MacroblockState::kMaxBlocks; ++i) EXPECT_TRUE(BlockIsZero(d.Block(i))) << "block " << i << " after";
    // A P macroblock without motion compensation: zero forward vectors from the frame, no DC
    // prediction carried over.
    EXPECT_EQ(modes.motionType, 2);
    EXPECT_EQ(d.Pmv()[0][0][0], 0);
    EXPECT_EQ(d.Pmv()[1][0][1], 0);
    EXPECT_EQ(d.Pmv()[0][1][0], 4);
    EXPECT_EQ(dc.y, 0);
  }
}

TEST(MacroblockTest, PatternOnlyInBottomFieldPredictsFromSameParity) {
  SliceBench bench;
  ASSERT_EQ(bench.Allocate(32, 32, true, 1, 0), kOk);
  bench.h().picture_coding_type = 2;
  bench.h().picture_structure = 2;
  BitWriter w;
  w.Code("01").Code("000000001").Bits(kMarker, 8).Bits(0, 32);  // pattern only, cbp 0
  bench.Feed(w);
  MacroblockModes modes;
  DcPredictors dc;
  ASSERT_EQ(bench.Decoder().DecodeMacroblock(modes, dc), 1);
  EXPECT_EQ(modes.motionType, 1);
  EXPECT_EQ(modes.motionVerticalFieldSelect[0][0], 1);
  EXPECT_EQ(bench.SliceReader().GetBits(8), kMarker);
}

TEST(MacroblockTest, QuantFlagUpdatesTheScale) {
  SliceBench bench;
  ASSERT_EQ(bench.Allocate(32, 32, true), kOk);
  bench.h().picture_coding_type = 2;
  bench.h().q_scale_type = 1;
  BitWriter w;
  w.Code("00001").Bits(20, 5).Code("000000001").Bits(kMarker, 8).Bits(0, 32);  // pattern+quant
  bench.Feed(w);
  MacroblockModes modes;
  DcPredictors dc;
  ASSERT_EQ(bench.Decoder().DecodeMacroblock(modes, dc), 1);
  EXPECT_EQ(bench.QuantiserScale(), 40);
  EXPECT_EQ(bench.SliceReader().GetBits(8), kMarker);
}

TEST(MacroblockTest, IntraResetsVectorPredictorsUnlessConcealmentVectorsFollow) {
  for (uint8_t concealment : {0, 1}) {
    SCOPED_TRACE(static_cast<int>(concealment));
    SliceBench bench;
    ASSERT_EQ(bench.Allocate(32, 32, true), kOk);
    bench.h().picture_coding_type = 2;
    bench.h().concealment_motion_vectors = concealment;
    BitWriter w;
    w.Code("00011");  // intra
    if (concealment) w.Code("1" "1").Bits(1, 1);  // motion_code 0 twice, marker_bit
    framelift_test::WriteIntraBlocks(w, 6);
    w.Bits(kMarker, 8).Bits(0, 32);
    bench.Feed(w);
    SetPredictors(bench, 6);
    MacroblockModes modes;
    DcPredictors dc;
    ASSERT_EQ(bench.Decoder().DecodeMacroblock(modes, dc), 1);
    const int16_t expected = concealment ? 6 : 0;
    EXPECT_EQ(bench.Pmv()[0][0][0], expected);
    EXPECT_EQ(bench.Pmv()[0][0][1], expected);
    EXPECT_EQ(bench.Pmv()[0][1][0], concealment ? 6 : 0);
    EXPECT_EQ(bench.SliceReader().GetBits(8), kMarker);
  }
}

TEST(MacroblockTest, InvalidCodesAbandonTheMacroblock) {
  struct Case {
    const char* name;
    uint8_t pictureType;
    std::string bits;
  };
  const Case cases[] = {
      {"invalid_type", 2, "000000"},
      {"invalid_cbp", 2, "01" "000000000"},
      {"invalid_motion_code", 2, "001" "00000000001"},
      {"invalid_coefficient", 1, "1" "100" "0000000000000000"},
      // Blocks already decoded (a DC, a coefficient) before the fault: cleared with the rest.
      {"invalid_coefficient_in_block_1", 1, "1" "001" "10" "100" "0000000000000000"},
      {"invalid_coefficient_in_block_5", 2, "01" "0010100" "10" "10" "10" "0000000000000000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SliceBench bench;
    ASSERT_EQ(bench.Allocate(32, 32, true), kOk);
    bench.h().picture_coding_type = c.pictureType;
    for (uint8_t& w : bench.h().non_intra_quantiser_matrix) w = 16;
    bench.QuantiserScale() = 8;
    BitWriter w;
    w.Code(c.bits).Bits(0, 32);
    bench.Feed(w);
    MacroblockModes modes;
    DcPredictors dc;
    EXPECT_EQ(bench.Decoder().DecodeMacroblock(modes, dc), 0);
    EXPECT_EQ(bench.Fault(), 1);
    // The next macroblock (the next slice) decodes into the blocks without clearing them.
    for (int i = 0; i < framelift::MacroblockState::kMaxBlocks; ++i) EXPECT_TRUE(BlockIsZero(bench.Block(i))) << i;
  }
}

}  // namespace
}  // namespace framelift
