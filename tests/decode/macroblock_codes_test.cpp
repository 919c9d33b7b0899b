// Variable-length codes and modes of the macroblock header: address increment (B-1), macroblock_type
// (B-2, B-3, B-4, D pictures), coded_block_pattern (B-9), quantiser scale (Table 7-6), skipped macroblocks.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "decode/slice_bench.h"

namespace framelift {
namespace {

using framelift_test::BitWriter;
using framelift_test::SliceBench;

// A byte that follows every code under test: reading it back proves the code's length.
constexpr uint32_t kMarker = 0xA5;

// GoogleTest builds a new fixture, and so a new bench, for each test, but cases looped inside one
// test share it. Header fields set for one case stay set for the next, so every loop must write
// all the fields its decoder call depends on.
class MacroblockCodesTest : public ::testing::Test {
 protected:
  // A fatal failure here makes GoogleTest skip the test body, so no test decodes on a bench whose
  // allocation failed.
  void SetUp() override { ASSERT_EQ(bench.Allocate(64, 64, true), kOk); }

  // Feeds `code` followed by the marker byte.
  void Feed(const std::string& code) {
    BitWriter w;
    // The 32 zero bits behind the marker keep a lookahead wider than a short code on written data,
    // so these cases don't run into the end of the stream.
    w.Code(code).Bits(kMarker, 8).Bits(0, 32);
    bench.Feed(w);
    // Cleared after feeding so that a later check of the flag speaks for this code alone, not for
    // an invalid case before it in the same loop.
    bench.Fault() = 0;
  }
  // Consumes the byte, so call it once per feed and after the decode. A decoder that took one bit
  // too many would leave 01001010, 0x4A, instead of 10100101, 0xA5.
  uint32_t Marker() { return bench.SliceReader().GetBits(8); }

  SliceBench bench;
};

TEST_F(MacroblockCodesTest, AddressIncrementDecodesEveryCodeOfTableB1) {
  // 33 is the largest increment with a code of its own; larger ones need the escape code, which
  // the next test covers.
  for (int increment = 1; increment <= 33; ++increment) {
    SCOPED_TRACE(increment);
    Feed(framelift_test::AddressIncrementCode(increment));
    EXPECT_EQ(bench.Decoder().GetMacroblockAddressIncrement(), increment);
    EXPECT_EQ(bench.Fault(), 0);
    EXPECT_EQ(Marker(), kMarker);
  }
}

TEST_F(MacroblockCodesTest, AddressIncrementEscapesAndStuffing) {
  struct Case {
    const char* name;
    std::string code;
    int32_t increment;
    bool fault;
  };
  const std::string escape = framelift_test::kEscapeCode;
  const std::string stuffing = framelift_test::kStuffingCode;
  // Each escape adds 33 and stuffing adds nothing: two escapes and the code for 4 give 33 + 33 + 4
  // = 70. An invalid code yields 1 with the fault set, even after an escape, whose 33 is then
  // dropped.
  const Case cases[] = {
      {"escape_then_1", escape + "1", 34, false},
      {"stuffing_around_escape", stuffing + stuffing + escape + stuffing + "1", 34, false},
      {"two_escapes_then_4", escape + escape + "0011", 70, false},
      {"escape_then_33", escape + "00000011000", 66, false},
      {"invalid_0000_0001_001", "00000001001", 1, true},
      {"invalid_0000_0010_000", "00000010000", 1, true},
      {"escape_then_invalid", escape + "00000001001", 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Feed(c.code);
    EXPECT_EQ(bench.Decoder().GetMacroblockAddressIncrement(), c.increment);
    EXPECT_EQ(bench.Fault(), c.fault ? 1 : 0);
    // After an invalid code the read position is left open, so the marker is checked for valid
    // codes only.
    if (!c.fault) {
      EXPECT_EQ(Marker(), kMarker);
    }
  }
}

TEST_F(MacroblockCodesTest, AddressIncrementAtEndOfDataIsInvalid) {
  BitWriter w;
  // A lone 0 bit begins many codes but completes none, and unlike in Feed no padding is written
  // after it.
  w.Code("0");
  bench.Feed(w);
  EXPECT_EQ(bench.Decoder().GetMacroblockAddressIncrement(), 1);
  EXPECT_EQ(bench.Fault(), 1);
}

TEST_F(MacroblockCodesTest, MacroblockTypeByPictureType) {
  struct Case {
    uint8_t pictureType;
    const char* code;
    uint8_t flags;
    bool fault;
  };
  // The flags add up 1 for intra, 2 for pattern, 4 for backward motion, 8 for forward motion and
  // 16 for a new quantiser scale: P code 00010 gives 26 = 16 + 8 + 2. The fault cases also pin the
  // value returned with the fault, which is 17 for I, 1 for D and 0 otherwise.
  const Case cases[] = {
      // Table B-2, I pictures.
      {1, "1", 1, false}, {1, "01", 17, false}, {1, "00", 17, true},
      // Table B-3, P pictures.
      {2, "1", 10, false}, {2, "01", 2, false}, {2, "001", 8, false}, {2, "00011", 1, false},
      {2, "00010", 26, false}, {2, "00001", 18, false}, {2, "000001", 17, false},
      {2, "000000", 0, true},
      // Table B-4, B pictures.
      {3, "10", 12, false}, {3, "11", 14, false}, {3, "010", 4, false}, {3, "011", 6, false},
      {3, "0010", 8, false}, {3, "0011", 10, false}, {3, "00011", 1, false},
      {3, "00010", 30, false}, {3, "000011", 26, false}, {3, "000010", 22, false},
      {3, "000001", 17, false}, {3, "000000", 0, true},
      // D pictures (ISO/IEC 11172-2): one code, intra.
      {4, "1", 1, false}, {4, "0", 1, true},
      // Reserved picture types.
      {0, "", 0, true}, {5, "", 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.pictureType) + " " + c.code);
    bench.h().picture_coding_type = c.pictureType;
    Feed(c.code);
    EXPECT_EQ(bench.Decoder().DecodeMacroblockType(), c.flags);
    EXPECT_EQ(bench.Fault(), c.fault ? 1 : 0);
    // Every valid code consumes exactly its length; an invalid P or B code consumes nothing.
    if (c.fault && (c.pictureType == 2 || c.pictureType == 3)) {
      EXPECT_EQ(bench.SliceReader().GetBits(6), 0u);
    }
    EXPECT_EQ(Marker(), kMarker);
  }
}

TEST_F(MacroblockCodesTest, CodedBlockPatternDecodesEveryCodeOfTableB9) {
  struct Code {
    const char* bits;
    int32_t cbp;
  };
  const Code codes[] = {
      {"111", 60},       {"1101", 4},       {"1100", 8},       {"1011", 16},      {"1010", 32},
      {"10011", 12},     {"10010", 48},     {"10001", 20},     {"10000", 40},     {"01111", 28},
      {"01110", 44},     {"01101", 52},     {"01100", 56},     {"01011", 1},      {"01010", 61},
      {"01001", 2},      {"01000", 62},     {"001111", 24},    {"001110", 36},    {"001101", 3},
      {"001100", 63},    {"0010111", 5},    {"0010110", 9},    {"0010101", 17},   {"0010100", 33},
      {"0010011", 6},    {"0010010", 10},   {"0010001", 18},   {"0010000", 34},   {"00011111", 7},
      {"00011110", 11},  {"00011101", 19},  {"00011100", 35},  {"00011011", 13},  {"00011010", 49},
      {"00011001", 21},  {"00011000", 41},  {"00010111", 14},  {"00010110", 50},  {"00010101", 22},
      {"00010100", 42},  {"00010011", 15},  {"00010010", 51},  {"00010001", 23},  {"00010000", 43},
      {"00001111", 25},  {"00001110", 37},  {"00001101", 26},  {"00001100", 38},  {"00001011", 29},
      {"00001010", 45},  {"00001001", 53},  {"00001000", 57},  {"00000111", 30},  {"00000110", 46},
      {"00000101", 54},  {"00000100", 58},  {"000000111", 31}, {"000000110", 47}, {"000000101", 55},
      {"000000100", 59}, {"000000011", 27}, {"000000010", 39}, {"000000001", 0},
  };
  // Marks the patterns decoded, so the loop after the table proves that all 64 values have a code
  // in it.
  bool seen[64] = {};
  for (const Code& c : codes) {
    SCOPED_TRACE(c.bits);
    Feed(c.bits);
    EXPECT_EQ(bench.Decoder().GetCodedBlockPattern(), c.cbp);
    EXPECT_EQ(bench.Fault(), 0);
    EXPECT_EQ(Marker(), kMarker);
    seen[c.cbp] = true;
  }
  for (int cbp = 0; cbp < 64; ++cbp) EXPECT_TRUE(seen[cbp]) << cbp;

  // Nine zeros return 0, the same value as the valid code 000000001, so only the fault flag tells
  // the two apart.
  Feed("000000000");
  EXPECT_EQ(bench.Decoder().GetCodedBlockPattern(), 0);
  EXPECT_EQ(bench.Fault(), 1);
}

TEST_F(MacroblockCodesTest, SliceHeaderQuantiserScale) {
  struct Case {
    bool mpeg2;
    uint8_t qScaleType, code, scale;
  };
  // With q_scale_type 0 MPEG-2 doubles the code, 31 giving 62; with type 1 it uses the non-linear
  // scale, 9 giving 10 and 31 giving 112. MPEG-1 takes the code as it is, even when q_scale_type
  // is 1.
  const Case cases[] = {
      {true, 1, 31, 112}, {true, 0, 31, 62}, {false, 1, 31, 31}, {true, 1, 9, 10},
      {true, 1, 25, 64},  {true, 0, 1, 2},   {true, 1, 1, 1},    {false, 0, 7, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.mpeg2) + " " + std::to_string(c.qScaleType) + " " +
                 std::to_string(c.code));
    bench.IsMpeg2() = c.mpeg2 ? 1 : 0;
    bench.h().q_scale_type = c.qScaleType;
    BitWriter w;
    // The single 0 bit after the five-bit code ends the header: no intra_slice_flag and no extra
    // information.
    w.Bits(c.code, 5).Bits(0, 1).Bits(kMarker, 8).Bits(0, 32);
    bench.Feed(w);
    EXPECT_EQ(bench.Decoder().ReadSliceHeader(), kOk);
    EXPECT_EQ(bench.QuantiserScale(), c.scale);
    EXPECT_EQ(bench.SliceVerticalPositionExtension(), 0);
    EXPECT_EQ(Marker(), kMarker);
  }
}

TEST_F(MacroblockCodesTest, SliceHeaderIntraSliceAndExtraInformation) {
  BitWriter w;
  // quantiser_scale_code, intra_slice_flag, intra_slice, reserved_bits, two extra bytes, end.
  w.Bits(4, 5).Bits(1, 1).Bits(1, 1).Bits(0, 7).Bits(1, 1).Bits(0xFF, 8).Bits(1, 1).Bits(0x12, 8);
  // Each extra byte is announced by a 1 bit, and this 0 bit ends the list. The marker then shows
  // that both bytes were skipped whole, 0xFF included.
  w.Bits(0, 1).Bits(kMarker, 8).Bits(0, 32);
  bench.Feed(w);
  EXPECT_EQ(bench.Decoder().ReadSliceHeader(), kOk);
  EXPECT_EQ(bench.IntraSlice(), 1);
  EXPECT_EQ(bench.QuantiserScale(), 8);
  EXPECT_EQ(Marker(), kMarker);

  // Data that ends inside the header is a read failure.
  BitWriter truncated;
  truncated.Bits(4, 5);
  bench.Feed(truncated);
  // Two of the five written bits remain. Even if the data were padded to a whole byte, five would
  // be left, one short of the scale code and the flag bit after it.
  bench.SliceReader().GetBits(3);
  EXPECT_NE(bench.Decoder().ReadSliceHeader(), kOk);
  EXPECT_EQ(bench.Status(), kReadFailure);
}

TEST_F(MacroblockCodesTest, MacroblockModesReadMotionTypeAndDctType) {
  struct Case {
    const char* name;
    uint8_t pictureType, structure, framePredFrameDct, concealment;
    const char* bits;
    uint8_t flags, motionType, dctType;
  };
  // The adjacent literals separate macroblock_type, motion type and dct_type. The motion type is
  // coded only for macroblocks with motion and, in frame pictures, only when frame_pred_frame_dct
  // is 0; otherwise frame motion, 2, is implied. The dct_type needs a frame picture,
  // frame_pred_frame_dct 0 and an intra or pattern flag. Intra macroblocks with concealment
  // vectors get 2 in frame pictures and 1 in field pictures without reading a bit.
  const Case cases[] = {
      {"p_frame_field_motion_field_dct", 2, 3, 0, 0, "1" "01" "1", 10, 1, 1},
      {"p_frame_frame_pred_frame_dct", 2, 3, 1, 0, "1", 10, 2, 0},
      {"p_field_16x8", 2, 1, 0, 0, "1" "10", 10, 2, 0},
      {"b_forward_no_pattern_no_dct_type", 3, 3, 0, 0, "0010" "11", 8, 3, 0},
      {"p_pattern_only_has_dct_type", 2, 3, 0, 0, "01" "1", 2, 0, 1},
      {"i_concealment_frame", 1, 3, 0, 1, "1" "0", 1, 2, 0},
      {"i_concealment_field", 1, 2, 0, 1, "1", 1, 1, 0},
      {"i_no_concealment", 1, 3, 1, 0, "1", 1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bench.h().picture_coding_type = c.pictureType;
    bench.h().picture_structure = c.structure;
    bench.h().frame_pred_frame_dct = c.framePredFrameDct;
    bench.h().concealment_motion_vectors = c.concealment;
    Feed(c.bits);
    MacroblockModes modes;
    // 7 is no valid dct_type, so the cases that carry no such bit prove that the decoder itself
    // writes 0.
    modes.dctType = 7;
    bench.Decoder().DecodeMacroblockModes(modes);
    EXPECT_EQ(bench.Fault(), 0);
    EXPECT_EQ(bench.MacroblockType(), c.flags);
    EXPECT_EQ(modes.motionType, c.motionType);
    EXPECT_EQ(modes.dctType, c.dctType);
    EXPECT_EQ(Marker(), kMarker);
  }
}

TEST_F(MacroblockCodesTest, SkippedMacroblockResetsByPictureType) {
  framelift_test::DecoderSeam& d = bench;
  struct Case {
    const char* name;
    uint8_t pictureType, structure;
    uint8_t previousType;
    bool forwardReset;
    uint8_t motionType, fieldSelect;
  };
  // Skipped macroblocks use frame motion, 2, in frame pictures and field motion, 1, in field
  // pictures, where the field select names the field of the same parity: 0 for top, 1 for bottom.
  // P pictures clear the forward predictors; B pictures keep them.
  const Case cases[] = {
      {"p_frame", 2, 3, 10, true, 2, 0},
      {"p_bottom_field", 2, 2, 10, true, 1, 1},
      {"b_frame_after_bidirectional", 3, 3, 14, false, 2, 0},
      {"b_top_field_after_intra", 3, 1, 17, false, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bench.h().picture_coding_type = c.pictureType;
    bench.h().picture_structure = c.structure;
    d.MacroblockType() = c.previousType;
    // Non-zero everywhere, so a cleared predictor can be told from a kept one.
    for (auto& r : d.Pmv())
      for (auto& s : r) s[0] = s[1] = 5;
    DcPredictors dc;
    dc.y = dc.cb = dc.cr = 3;
    MacroblockModes modes;
    // A value that is neither field, so the check below passes only if the skip wrote the select.
    modes.motionVerticalFieldSelect[0][0] = modes.motionVerticalFieldSelect[0][1] = 7;
    d.Decoder().SkipMacroblock(dc, modes);

    // Only the intra bit goes: 17 becomes 16, while 10 and 14 stay, which leaves a B picture the
    // prediction directions of the macroblock before.
    EXPECT_EQ(d.MacroblockType(), c.previousType & ~kMbIntra);
    // The OR is zero only if all three predictors were reset from 3.
    EXPECT_EQ(dc.y | dc.cb | dc.cr, 0);
    EXPECT_EQ(d.CodedBlocks(), 0);  // no block is read: they are all zero between macroblocks
    const int16_t forward = c.forwardReset ? 0 : 5;
    EXPECT_EQ(d.Pmv()[0][0][0], forward);
    EXPECT_EQ(d.Pmv()[1][0][1], forward);
    EXPECT_EQ(d.Pmv()[0][1][0], 5);  // backward predictors are kept
    EXPECT_EQ(modes.motionType, c.motionType);
    // The field select is checked for field pictures only; frame motion has no field to choose.
    if (c.structure != 3) {
      EXPECT_EQ(modes.motionVerticalFieldSelect[0][0], c.fieldSelect);
      EXPECT_EQ(modes.motionVerticalFieldSelect[0][1], c.fieldSelect);
    }
  }
}

}  // namespace
}  // namespace framelift
