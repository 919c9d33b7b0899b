// Whole pictures of hand-built slices through DecodePicture: slice starts and ends, skipped
// macroblocks, DC prediction, field pictures, the slice position extension, D pictures, and damaged
// slices that must be abandoned without writing outside the picture.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "decode/slice_bench.h"
#include "support/macroblock_writer.h"

namespace framelift {
namespace {

using framelift_test::BitWriter;
using framelift_test::DcPredictorState;
using framelift_test::SliceBench;
using framelift_test::WriteIncrement;
using framelift_test::WriteIntraBlocks;
using framelift_test::WriteIntraSlice;
using framelift_test::WriteSliceHeader;
using framelift_test::WriteDcDifferential;
using framelift_test::WriteFlatIntraBlocks;

constexpr uint8_t kGrey = 128;   // an intra macroblock whose DC differentials are all 0
constexpr uint8_t kBlack = 16;   // a store sample no picture has written

// 'G' for every frame macroblock of newRef whose 16x16 luma is all grey, '.' for all black,
// '?' otherwise; rows separated by '|'.
// Reads the store as the next picture or the output would: after the black fill that an intra
// picture defers to where it wrote nothing.
std::string MacroblockMap(SliceBench& bench, uint8_t* const store[3]) {
  bench.Store().FinishDeferredFill();
  framelift_test::DecoderSeam& d = bench;
  std::string map;
  for (int row = 0; row < d.Store().mbHeight; ++row) {
    if (row > 0) map += '|';
    for (int column = 0; column < d.Store().mbWidth; ++column) {
      bool grey = true, black = true;
      for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
          const uint8_t v = bench.Luma(store, column * 16 + x, row * 16 + y);
          grey = grey && v == kGrey;
          black = black && v == kBlack;
        }
      }
      map += grey ? 'G' : (black ? '.' : '?');
    }
  }
  return map;
}

// An MPEG-1 I picture of 4 x 3 macroblocks.
class IntraPictureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(bench.Allocate(64, 48, false), kOk);
    bench.Picture(1);
  }
  StatusCode Decode(const BitWriter& w) {
    bench.Feed(w);
    const StatusCode result = bench.Decoder().DecodePicture();
    bench.Store().FinishDeferredFill();
    return result;
  }
  std::string Map() { return MacroblockMap(bench, bench.Store().newRef); }

  SliceBench bench;
};

TEST_F(IntraPictureTest, OneSlicePerRowFillsThePictureAndLeavesTheNextStartCode) {
  BitWriter w;
  for (int row = 0; row < 3; ++row) WriteIntraSlice(w, row, 0, 4);
  w.StartCode(0x100).Bits(0, 32);
  EXPECT_EQ(Decode(w), kOk);
  EXPECT_EQ(Map(), "GGGG|GGGG|GGGG");
  framelift_test::DecoderSeam& d = bench;
  for (int p = 1; p < 3; ++p) {
    for (size_t i = 0; i < size_t{d.Store().chromaWidth} * d.Store().chromaHeight; ++i) ASSERT_EQ(d.Store().newRef[p][i], kGrey);
  }
  // The last slice ended by reaching the picture's last macroblock: the next picture's start code
  // is still ahead of the reader.
  EXPECT_EQ(d.Status(), kNotFound);
  if (!bench.Stream().IsByteAligned()) bench.Stream().GetByte();
  EXPECT_EQ(bench.Stream().PeekDword(), 0x100u);
}

TEST_F(IntraPictureTest, DataEndingRightAfterTheLastMacroblock) {
  // No start code follows: the last macroblocks lie in the final bytes, where the reader's wide
  // peeks report the end of the data.
  struct Case {
    const char* name;
    int lastSliceLength;
    const char* map;
  };
  const Case cases[] = {
      {"picture_complete", 4, "GGGG|GGGG|GGGG"},
      {"data_ends_inside_the_picture", 2, "GGGG|GGGG|GG.."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SliceBench b;
    ASSERT_EQ(b.Allocate(64, 48, false), kOk);
    b.Picture(1);
    BitWriter w;
    for (int row = 0; row < 3; ++row) WriteIntraSlice(w, row, 0, row == 2 ? c.lastSliceLength : 4);
    b.Feed(w);
    EXPECT_EQ(b.Decoder().DecodePicture(), kOk);
    EXPECT_EQ(MacroblockMap(b, b.Store().newRef), c.map);
  }
}

TEST_F(IntraPictureTest, SliceSpanningRowsAndSequenceEnd) {
  BitWriter w;
  WriteIntraSlice(w, 0, 2, 5);  // MPEG-1 slices may run on into the next row
  w.StartCode(0x1B7);
  EXPECT_EQ(Decode(w), kOk);
  EXPECT_EQ(bench.Status(), kBadData);  // the slice loop met a start code above 0x1AF
  EXPECT_EQ(Map(), "..GG|GGG.|....");
}

TEST_F(IntraPictureTest, EscapesAndStuffingSkipMacroblocksThatKeepTheStore) {
  SliceBench wide;
  ASSERT_EQ(wide.Allocate(128, 80, false), kOk);  // 8 x 5 macroblocks
  wide.Picture(1);
  BitWriter w;
  w.StartCode(0x101);
  WriteSliceHeader(w);
  w.Code("1").Code("1");  // macroblock 0: increment 1, intra
  WriteIntraBlocks(w, 6);
  w.Code(framelift_test::kStuffingCode);
  WriteIncrement(w, 34);  // 33 skipped, then macroblock 34
  w.Code("1");
  WriteIntraBlocks(w, 6);
  w.Code(framelift_test::kStuffingCode).Code("011").Code("1");  // increment 2: macroblock 36
  WriteIntraBlocks(w, 6);
  w.StartCode(0x1B7);
  wide.Feed(w);
  EXPECT_EQ(wide.Decoder().DecodePicture(), kOk);
  EXPECT_EQ(MacroblockMap(wide, wide.Store().newRef), "G.......|........|........|........|..G.G...");
}

TEST_F(IntraPictureTest, DcPredictionRunsOnUntilASkipOrANewSlice) {
  BitWriter w;
  w.StartCode(0x101);
  WriteSliceHeader(w);
  w.Code("1").Code("1");
  WriteIntraBlocks(w, 6, +1);  // the luma predictor moves away from grey...
  w.Code("1").Code("1");
  WriteIntraBlocks(w, 6);      // ...and the next macroblock keeps it
  w.Code("011").Code("1");     // one skipped macroblock resets the predictors
  WriteIntraBlocks(w, 6);
  WriteIntraSlice(w, 1, 0, 1);  // a new slice starts from grey too
  w.StartCode(0x1B7);
  EXPECT_EQ(Decode(w), kOk);
  EXPECT_EQ(Map(), "??.G|G...|....");
  const uint8_t first = bench.Luma(bench.Store().newRef, 0, 0);
  EXPECT_GT(first, kGrey);
  EXPECT_EQ(bench.Luma(bench.Store().newRef, 31, 15), first);
}

TEST_F(IntraPictureTest, DamagedSlicesAreAbandonedAndLaterSlicesDecoded) {
  struct Case {
    const char* name;
    std::vector<std::string> slices;  // per row 0..2: "" none, else a bit string after the header
    const char* map;
  };
  const std::string intra = [] {
    BitWriter b;
    b.Code("1");
    WriteIntraBlocks(b, 6);
    std::string s;
    for (size_t i = 0; i < b.bitLength(); ++i) s += (b.bytes()[i / 8] >> (7 - i % 8)) & 1 ? '1' : '0';
    return s;
  }();
  const Case cases[] = {
      {"invalid_increment", {"1" + intra + "00000001001" + "1" + intra, "1" + intra}, "G...|G...|...."},
      {"invalid_first_increment", {"00000001001" + intra, "1" + intra}, "....|G...|...."},
      {"invalid_macroblock_type", {"1" "00" + intra, "1" + intra}, "....|G...|...."},
      // Increment 5 from the last row's first macroblock lands past the picture.
      {"increment_beyond_picture", {"", "1" + intra, "1" + intra + "0010" + intra}, "....|G...|G..."},
      // A first increment of 13 puts the slice's first macroblock past the picture.
      {"first_address_beyond_picture", {"", "", "00001000" + intra}, "....|....|...."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SliceBench b;
    ASSERT_EQ(b.Allocate(64, 48, false), kOk);
    b.Picture(1);
    BitWriter w;
    for (size_t row = 0; row < c.slices.size(); ++row) {
      if (c.slices[row].empty()) continue;
      w.StartCode(0x101 + static_cast<uint32_t>(row));
      WriteSliceHeader(w);
      w.Code(c.slices[row]);
    }
    w.StartCode(0x1B7);
    b.Feed(w);
    EXPECT_EQ(b.Decoder().DecodePicture(), kOk);
    EXPECT_EQ(MacroblockMap(b, b.Store().newRef), c.map);
  }
}

TEST_F(IntraPictureTest, SliceBelowThePictureIsAbandoned) {
  BitWriter w;
  WriteIntraSlice(w, 7, 0, 1);  // slice_vertical_position 8 in a picture of 3 rows
  WriteIntraSlice(w, 1, 1, 1);
  w.StartCode(0x1B7);
  EXPECT_EQ(Decode(w), kOk);
  EXPECT_EQ(Map(), "....|.G..|....");
}

TEST_F(IntraPictureTest, DPictureReadsDcOnlyAndEndOfMacroblock) {
  bench.Picture(4);
  BitWriter w;
  w.StartCode(0x101);
  WriteSliceHeader(w);
  for (int i = 0; i < 4; ++i) {
    WriteIncrement(w, 1);
    w.Code("1");                                 // macroblock_type
    w.Code("100100100100").Code("0000");        // four luma, two chroma DC sizes 0, no AC
    w.Code("1");                                 // end_of_macroblock
  }
  w.StartCode(0x1B7);
  EXPECT_EQ(Decode(w), kOk);
  EXPECT_EQ(Map(), "GGGG|....|....");
}

TEST_F(IntraPictureTest, RefusedAndUnboundPictures) {
  bench.h().hasPictureSpatialScalableExtension = 1;
  BitWriter w;
  WriteIntraSlice(w, 0, 0, 4);
  EXPECT_EQ(Decode(w), kEnd);
  EXPECT_EQ(bench.Status(), kInvalid);
  EXPECT_EQ(Map(), "....|....|....");

  framelift_test::DecoderSeam unbound;
  EXPECT_EQ(unbound.Decoder().DecodePicture(), kEnd);
  EXPECT_EQ(unbound.Status(), kInvalid);
}

TEST(FieldPictureTest, FieldsFillAlternateLinesAndStopAtHalfThePicture) {
  SliceBench bench;
  ASSERT_EQ(bench.Allocate(64, 64, true, 1, 0), kOk);  // 4 x 4 macroblocks, 2 rows per field
  for (uint8_t structure : {1, 2}) {
    SCOPED_TRACE(static_cast<int>(structure));
    bench.Picture(1, structure, structure == 2 ? 1 : 0);
    BitWriter w;
    for (int row = 0; row < 3; ++row) WriteIntraSlice(w, row, 0, 4);  // row 2 lies below the field
    w.StartCode(0x1B7);
    bench.Feed(w);
    EXPECT_EQ(bench.Decoder().DecodePicture(), kOk);
    framelift_test::DecoderSeam& d = bench;
    for (int y = 0; y < 64; ++y) {
      const bool written = y % 2 == 0 || structure == 2;
      ASSERT_EQ(bench.Luma(d.Store().newRef, 5, y), written ? kGrey : kBlack) << y;
    }
  }
}

TEST(FieldPictureTest, FieldOfAnOddRowCountStaysInsideTheStore) {
  SliceBench bench;
  ASSERT_EQ(bench.Allocate(32, 48, true, 1, 1), kOk);  // 2 x 3 macroblocks: a field has 1 whole row
  bench.Picture(1, 2);
  BitWriter w;
  WriteIntraSlice(w, 0, 0, 2);
  WriteIntraSlice(w, 1, 0, 2);
  w.StartCode(0x1B7);
  bench.Feed(w);
  EXPECT_EQ(bench.Decoder().DecodePicture(), kOk);
  for (int y = 0; y < 48; ++y) {
    const bool written = y < 32 && y % 2 == 1;
    ASSERT_EQ(bench.Luma(bench.Store().newRef, 0, y), written ? kGrey : kBlack) << y;
  }
}

TEST(SlicePositionTest, ExtensionBitsAbove2800Lines) {
  for (uint16_t height : {2800, 2801}) {
    SCOPED_TRACE(height);
    SliceBench bench;
    ASSERT_EQ(bench.Allocate(16, height, true), kOk);
    bench.Picture(1);
    BitWriter w;
    w.StartCode(0x102);  // slice_vertical_position 2
    if (height > 2800) w.Bits(1, 3);  // slice_vertical_position_extension: 128 rows further down
    WriteSliceHeader(w);
    w.Code("1").Code("1");
    WriteIntraBlocks(w, 6);
    w.StartCode(0x1B7);
    bench.Feed(w);
    EXPECT_EQ(bench.Decoder().DecodePicture(), kOk);
    bench.Store().FinishDeferredFill();  // as the next reader of the store does
    const int row = height > 2800 ? 129 : 1;
    EXPECT_EQ(bench.SliceVerticalPositionExtension(), height > 2800 ? 1 : 0);
    for (int r = 0; r < bench.Store().mbHeight; ++r) {
      ASSERT_EQ(bench.MacroblockLuma(0, r), r == row ? kGrey : kBlack) << r;
    }
  }
}

// Whether every sample of frame macroblock (column, row) of a 4:2:0 store is y in luma, cb and cr in
// chroma.
bool MacroblockIs(const framelift_test::DecoderSeam& d, const uint8_t* const store[3], int column, int row, int y, int cb,
                  int cr) {
  for (int line = 0; line < 16; ++line) {
    for (int x = 0; x < 16; ++x) {
      if (store[0][static_cast<size_t>(16 * row + line) * d.Store().lumaWidth + 16 * column + x] != y) return false;
      if (line >= 8 || x >= 8) continue;
      const size_t at = static_cast<size_t>(8 * row + line) * d.Store().chromaWidth + 8 * column + x;
      if (store[1][at] != cb || store[2][at] != cr) return false;
    }
  }
  return true;
}

TEST(IntraPlacementTest, AMacroblockCutShortByDamageLeavesNoneOfItsBlocks) {
  // MPEG-2 intra blocks far from the end of the data go into the store while the next block is read.
  // A macroblock whose fourth block holds an invalid code must still leave the store as if none of
  // its blocks had been reconstructed: black in a store no picture touched, the earlier slice's
  // samples where one wrote it, the earlier picture's in a store used before.
  struct Case {
    const char* name;
    int earlierPictures;      // I pictures decoded first; the first writes macroblock 0 as 60
                              // (40 for Cb, 200 for Cr), the others nothing
    bool earlierSlice;        // in the damaged picture, a first slice writes macroblock 0 the same way
    int y, cb, cr;            // what macroblock 0 holds after the damaged picture
  };
  const Case cases[] = {
      {"untouched_store", 0, false, 16, 128, 128},
      {"written_by_an_earlier_slice", 0, true, 60, 40, 200},
      {"store_of_an_earlier_picture", 2, false, 60, 40, 200},  // the third I picture reuses the first's store
  };
  const auto slice = [](BitWriter& w, bool damaged) {
    w.StartCode(0x101);
    WriteSliceHeader(w);
    w.Code("1").Code("1");  // increment 1, macroblock_type intra
    DcPredictorState pred;
    if (!damaged) {
      WriteFlatIntraBlocks(w, {60, 60, 60, 60, 40, 200}, pred);
      return;
    }
    WriteFlatIntraBlocks(w, {90, 90, 90}, pred);
    WriteDcDifferential(w, false, 0);
    w.Code("00000000000000001");  // no Table B-14 code begins with twelve zeros
  };
  // Data long enough after every macroblock for the reads in registers.
  const auto finish = [](BitWriter& w) {
    w.StartCode(0x1B7);
    for (int k = 0; k < 4096; ++k) w.Bits(0xFF, 8);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SliceBench bench;
    ASSERT_EQ(bench.Allocate(64, 48, true), kOk);
    for (int p = 0; p < c.earlierPictures; ++p) {
      bench.Picture(1);
      BitWriter w;
      if (p == 0) slice(w, false);
      finish(w);
      bench.Feed(w);
      ASSERT_EQ(bench.Decoder().DecodePicture(), kOk);
    }
    bench.Picture(1);
    BitWriter w;
    if (c.earlierSlice) slice(w, false);
    slice(w, true);
    finish(w);
    bench.Feed(w);
    EXPECT_EQ(bench.Decoder().DecodePicture(), kOk);
    bench.Store().FinishDeferredFill();
    EXPECT_TRUE(MacroblockIs(bench, bench.Store().newRef, 0, 0, c.y, c.cb, c.cr));
    EXPECT_TRUE(MacroblockIs(bench, bench.Store().newRef, 1, 0, 16, 128, 128));
    for (int i = 0; i < 6; ++i) {
      for (int k = 0; k < 64; ++k) ASSERT_EQ(bench.Block(i)[k], 0) << i << " " << k;
    }
  }
}

// Decodes an all-grey I picture of 4 x 2 macroblocks (MPEG-2, frame_pred_frame_dct 1), then selects
// the stores for a picture of `type`.
void DecodeGreyReference(SliceBench& bench, uint8_t type) {
  ASSERT_EQ(bench.Allocate(64, 32, true), kOk);
  bench.Picture(1);
  BitWriter i;
  for (int row = 0; row < 2; ++row) WriteIntraSlice(i, row, 0, 4);
  i.StartCode(0x100);
  bench.Feed(i);
  ASSERT_EQ(bench.Decoder().DecodePicture(), kOk);
  bench.Picture(type);
}

TEST(PredictedPictureTest, SkippedPMacroblocksCopyTheReferenceUpToTheLastBitsOfTheData) {
  // One forward macroblock with a zero vector, six skipped, one more forward one. No start code
  // follows, so the last macroblock lies in the final bytes of the data; the extra slice bytes
  // move it through every bit alignment.
  for (int extraBytes = 0; extraBytes < 8; ++extraBytes) {
    SCOPED_TRACE(extraBytes);
    SliceBench bench;
    DecodeGreyReference(bench, 2);
    BitWriter p;
    p.StartCode(0x101);
    WriteSliceHeader(p, 8, extraBytes);
    p.Code("1").Code("001").Code("1" "1");  // increment 1, forward, motion_code 0 and 0
    WriteIncrement(p, 7);
    p.Code("001").Code("1" "1");
    bench.Feed(p);
    ASSERT_EQ(bench.Decoder().DecodePicture(), kOk);
    EXPECT_EQ(MacroblockMap(bench, bench.Store().newRef), "GGGG|GGGG");
  }
}

TEST(PredictedPictureTest, SkippedBMacroblocksRepeatThePreviousPrediction) {
  // Forward reference: the grey I picture in oldRef; backward: newRef, black. A skipped macroblock
  // after a bidirectional one averages both again; after an intra one it forms no prediction and
  // keeps the black store.
  SliceBench bench;
  DecodeGreyReference(bench, 2);
  bench.Picture(3);
  BitWriter b;
  b.StartCode(0x101);
  WriteSliceHeader(b);
  b.Code("1").Code("10").Code("1" "1").Code("1" "1");  // bidirectional, zero vectors
  WriteIncrement(b, 3);
  b.Code("00011");  // intra
  WriteIntraBlocks(b, 6);
  WriteIncrement(b, 3);  // macroblocks 4 and 5 skipped after an intra one
  b.Code("00011");
  WriteIntraBlocks(b, 6);
  b.StartCode(0x1B7);
  bench.Feed(b);
  ASSERT_EQ(bench.Decoder().DecodePicture(), kOk);
  const uint8_t average = (kGrey + kBlack + 1) / 2;
  for (int column = 0; column < 3; ++column) {
    EXPECT_EQ(bench.Luma(bench.Store().auxFrame, column * 16 + 7, 9), average) << column;
  }
  EXPECT_EQ(MacroblockMap(bench, bench.Store().auxFrame), "???G|..G.");
}

}  // namespace
}  // namespace framelift
