// Motion vectors: motion_code and dmvector codes (Tables B-10, B-11), vector reconstruction with
// f_code ranges and wrap-around, full-sample MPEG-1 vectors, field vectors in frame pictures, and
// dual-prime vector derivation.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "decode/decoder_seam.h"
#include "decode/picture_decoder.h"
#include "support/bit_writer.h"
#include "syntax/video_headers.h"

namespace framelift {
namespace {

using framelift_test::BitWriter;

// A byte written after the bits under test: reading it back proves how many bits were used.
constexpr uint32_t kMarker = 0xA5;

// A picture decoder bound to one header record and to a reader over hand-built bits.
class VectorBench : public framelift_test::DecoderSeam {
 public:
  VectorBench() { BindHeaders(headers); }

  // Reads `w` followed by the marker and padding; clears the predictors and the fault flag.
  void Feed(BitWriter w) {
    w.Bits(kMarker, 8).Bits(0, 32);
    ASSERT_EQ(DecoderSeam::Feed(w.bytes()), kOk);
    Fault() = 0;
    for (auto& r : Pmv())
      for (auto& s : r) s[0] = s[1] = 0;
  }
  void Feed(const std::string& bits) { Feed(BitWriter().Code(bits)); }
  uint32_t Marker() { return SliceReader().GetBits(8); }

  VideoHeaders headers;
};

// Table B-10 codes by magnitude, without the sign bit.
const char* const kMotionCodes[17] = {
    "1",           "01",          "001",         "0001",        "0000 11",     "0000 101",
    "0000 100",    "0000 011",    "0000 0101 1", "0000 0101 0", "0000 0100 1", "0000 0100 01",
    "0000 0100 00", "0000 0011 11", "0000 0011 10", "0000 0011 01", "0000 0011 00",
};

// motion_code bits for a value -16..16: the code, then a sign bit unless the value is 0.
std::string MotionCode(int value) {
  const int magnitude = value < 0 ? -value : value;
  std::string bits = kMotionCodes[magnitude];
  if (value != 0) bits += value < 0 ? "1" : "0";
  return bits;
}

TEST(MotionCodeTest, EveryCodeOfTableB10DecodesAndConsumesItsLength) {
  for (int value = -16; value <= 16; ++value) {
    SCOPED_TRACE(value);
    VectorBench bench;
    bench.Feed(MotionCode(value));
    EXPECT_EQ(bench.Decoder().GetMotionCode(), value);
    EXPECT_EQ(bench.Fault(), 0);
    EXPECT_EQ(bench.Marker(), kMarker);
  }
}

TEST(MotionCodeTest, CodesBelowTheTableAreInvalidAndConsumeOnlyTheLeadingZero) {
  // After the leading 0 the nine peeked bits are below 12.
  const struct {
    const char* bits;
    uint32_t rest;  // the nine bits after the leading 0, left unread
  } kCases[] = {{"0000 0000 00", 0}, {"0000 0001 01", 5}, {"0000 0010 11", 11}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.bits);
    VectorBench bench;
    bench.Feed(c.bits);
    EXPECT_EQ(bench.Decoder().GetMotionCode(), 0);
    EXPECT_EQ(bench.Fault(), 1);
    EXPECT_EQ(bench.SliceReader().GetBits(9), c.rest);
    EXPECT_EQ(bench.Marker(), kMarker);
  }
}

TEST(MotionCodeTest, DmvectorCodesOfTableB11) {
  const struct {
    const char* bits;
    int value;
  } kCases[] = {{"0", 0}, {"10", 1}, {"11", -1}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.bits);
    VectorBench bench;
    bench.Feed(c.bits);
    EXPECT_EQ(bench.Decoder().GetDmvector(), c.value);
    EXPECT_EQ(bench.Marker(), kMarker);
  }
}

struct ComponentCase {
  const char* name;
  int predictor, rSize, code, residual, fullSample;
  int expected;
};

TEST(MotionVectorTest, DecodeMotionComponentFollowsTheRangeAndWrapRules) {
  const ComponentCase kCases[] = {
      {"code_zero_keeps_predictor", 7, 3, 0, 0, 0, 7},
      {"plus_one_r0", 0, 0, 1, 0, 0, 1},
      {"minus_one_r0", 0, 0, -1, 0, 0, -1},
      {"residual_scales_with_r_size", 10, 2, 3, 2, 0, 10 + 2 + (2 << 2) + 1},
      {"negative_with_residual", 10, 2, -3, 2, 0, 10 - ((2 << 2) + 2 + 1)},
      // 15 + 16 = 31 is beyond the range -16..15 and wraps to -1.
      {"wraps_high", 15, 0, 16, 0, 0, -1},
      // -60 - (0 + 3 + 1) = -64 is the lowest value of the r_size 2 range and stays.
      {"lowest_value_stays", -60, 2, -1, 3, 0, -64},
      {"wraps_low", -60, 2, -2, 3, 0, -60 - ((1 << 2) + 3 + 1) + 128},
      {"highest_value_stays", 60, 2, 1, 2, 0, 63},
      {"one_past_highest_wraps", 60, 2, 1, 3, 0, -64},
      {"f_code_9_range", 4000, 8, 1, 200, 0, 4000 + 200 + 1 - 8192},
      // MPEG-1 full-sample: predictor 6 (three samples) + 1 = four samples, kept as 8.
      {"full_sample", 6, 0, 1, 0, 1, 8},
      {"full_sample_wraps", 30, 0, 2, 0, 1, (15 + 2 - 32) * 2},
  };
  for (const ComponentCase& c : kCases) {
    SCOPED_TRACE(c.name);
    VectorBench bench;
    int16_t q = static_cast<int16_t>(c.predictor);
    bench.Decoder().DecodeMotionComponent(q, c.rSize, c.code, c.residual, c.fullSample);
    EXPECT_EQ(q, c.expected);
  }
}

TEST(MotionVectorTest, ReadsResidualsOnlyForNonZeroCodesAndNonZeroRSize) {
  struct Case {
    const char* name;
    int hRSize, vRSize;
    std::string bits;
    int x, y;
  };
  const Case kCases[] = {
      // r_size 2: +3 with residual 01 -> 1 + (2 << 2) + 1 = 10; vertical code 0 reads no residual.
      {"horizontal_residual", 2, 2, MotionCode(3) + "01" + MotionCode(0), 10, 0},
      // r_size 0 reads no residual at all.
      {"r_size_zero", 0, 0, MotionCode(-5) + MotionCode(2), -5, 2},
      // Different horizontal and vertical ranges: residual widths 1 and 3.
      {"separate_ranges", 1, 3, MotionCode(-2) + "1" + MotionCode(1) + "101", -(2 + 1 + 1), 5 + 1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    VectorBench bench;
    bench.Feed(c.bits);
    int8_t dmv[2] = {};
    bench.Decoder().MotionVector(bench.Pmv()[0][0], dmv, c.hRSize, c.vRSize, 0, 0, 0);
    EXPECT_EQ(bench.Pmv()[0][0][0], c.x);
    EXPECT_EQ(bench.Pmv()[0][0][1], c.y);
    EXPECT_EQ(bench.Marker(), kMarker);
  }
}

TEST(MotionVectorTest, MpegOneFullSampleVectorIsKeptInHalfSamples) {
  VectorBench bench;
  bench.Feed(MotionCode(1) + MotionCode(-2));
  int16_t* p = bench.Pmv()[0][0];
  p[0] = 6;   // three whole samples
  p[1] = -4;  // minus two
  int8_t dmv[2] = {};
  bench.Decoder().MotionVector(p, dmv, 0, 0, 0, 0, 1);
  EXPECT_EQ(p[0], 8);
  EXPECT_EQ(p[1], -8);
  EXPECT_EQ(bench.Marker(), kMarker);
}

TEST(MotionVectorTest, FieldVectorInFramePictureKeepsItsVerticalPredictorDoubled) {
  VectorBench bench;
  // Field motion in a frame picture: two vectors, select 1 with (0, -2), then select 0 with (+1, 0).
  bench.Feed("1" + MotionCode(0) + MotionCode(-2) + "0" + MotionCode(1) + MotionCode(0));
  bench.Pmv()[0][0][1] = 10;  // 5 in field units
  bench.Pmv()[1][0][0] = 4;
  bench.Pmv()[1][0][1] = 7;  // odd: the halving floors it to 3
  int8_t dmv[2] = {};
  uint8_t select[2][2] = {{9, 9}, {9, 9}};
  bench.Decoder().MotionVectors(dmv, select, 0, 2, 0, 0, 0, 0, 1);
  EXPECT_EQ(select[0][0], 1);
  EXPECT_EQ(select[1][0], 0);
  EXPECT_EQ(bench.Pmv()[0][0][0], 0);
  EXPECT_EQ(bench.Pmv()[0][0][1], 6);  // 5 - 2 = 3, kept as 6
  EXPECT_EQ(bench.Pmv()[1][0][0], 5);
  EXPECT_EQ(bench.Pmv()[1][0][1], 6);  // 3 + 0, kept as 6
  EXPECT_EQ(bench.Marker(), kMarker);
}

TEST(MotionVectorTest, SingleVectorFillsBothPredictorsOfItsDirection) {
  struct Case {
    const char* name;
    int s, mvFormat, dualPrime;
    std::string bits;
    int selectRead;  // -1 when no field select bit is read
    int dmx, dmy;
  };
  const Case kCases[] = {
      {"frame_vector", 1, 1, 0, MotionCode(3) + MotionCode(-1), -1, 0, 0},
      {"field_vector_of_field_picture", 0, 0, 0, "1" + MotionCode(3) + MotionCode(-1), 1, 0, 0},
      // Dual prime: no select bit; dmvector after each component.
      {"dual_prime", 0, 0, 1, MotionCode(3) + "11" + MotionCode(-1) + "10", -1, -1, 1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    VectorBench bench;
    bench.Feed(c.bits);
    bench.Pmv()[1][c.s][0] = 99;
    int8_t dmv[2] = {};
    uint8_t select[2][2] = {{7, 7}, {7, 7}};
    bench.Decoder().MotionVectors(dmv, select, c.s, 1, c.mvFormat, 0, 0, c.dualPrime, 0);
    EXPECT_EQ(bench.Pmv()[0][c.s][0], 3);
    EXPECT_EQ(bench.Pmv()[0][c.s][1], -1);
    EXPECT_EQ(bench.Pmv()[1][c.s][0], 3);
    EXPECT_EQ(bench.Pmv()[1][c.s][1], -1);
    if (c.selectRead >= 0) {
      EXPECT_EQ(select[0][c.s], c.selectRead);
      EXPECT_EQ(select[1][c.s], c.selectRead);
    } else {
      EXPECT_EQ(select[0][c.s], 7);
    }
    EXPECT_EQ(dmv[0], c.dmx);
    EXPECT_EQ(dmv[1], c.dmy);
    EXPECT_EQ(bench.Marker(), kMarker);
  }
}

TEST(MotionVectorTest, ForbiddenFCodeZeroDecodesAsFCodeOne) {
  // f_code 0 gives r_size -1: no negative shift or bit count, and no residual is read.
  VectorBench bench;
  bench.Feed(MotionCode(2) + MotionCode(-3));
  int8_t dmv[2] = {};
  bench.Decoder().MotionVector(bench.Pmv()[0][0], dmv, -1, -1, 0, 0, 0);
  EXPECT_EQ(bench.Pmv()[0][0][0], 2);
  EXPECT_EQ(bench.Pmv()[0][0][1], -3);
  EXPECT_EQ(bench.Marker(), kMarker);
}

struct DualPrimeCase {
  const char* name;
  uint8_t structure, topFieldFirst;
  int mx, my, dx, dy;
  int16_t expected[4];  // first (x, y), second (x, y); field pictures check the first only
};

TEST(DualPrimeTest, DerivedVectorsForFrameAndFieldPictures) {
  const DualPrimeCase kCases[] = {
      {"frame_top_first", 3, 1, 3, -3, 1, -1, {3, -4, 6, -5}},
      {"frame_bottom_first", 3, 0, 3, -3, 1, -1, {6, -7, 3, -2}},
      {"frame_zero", 3, 1, 0, 0, 0, 0, {0, -1, 0, 1}},
      {"frame_negative_rounds_down", 3, 1, -5, 5, -1, 0, {-4, 2, -9, 9}},
      {"top_field", 1, 0, 7, -2, 0, 1, {4, -1, 0, 0}},
      {"bottom_field", 2, 0, 7, -2, -1, 1, {3, 1, 0, 0}},
  };
  for (const DualPrimeCase& c : kCases) {
    SCOPED_TRACE(c.name);
    VectorBench bench;
    bench.headers.picture_structure = c.structure;
    bench.headers.top_field_first = c.topFieldFirst;
    const int8_t dmv[2] = {static_cast<int8_t>(c.dx), static_cast<int8_t>(c.dy)};
    int16_t out[4] = {};
    bench.Decoder().DualPrimeVectors(out, dmv, c.mx, c.my);
    EXPECT_EQ(out[0], c.expected[0]);
    EXPECT_EQ(out[1], c.expected[1]);
    if (c.structure == 3) {
      EXPECT_EQ(out[2], c.expected[2]);
      EXPECT_EQ(out[3], c.expected[3]);
    }
  }
}

}  // namespace
}  // namespace framelift
