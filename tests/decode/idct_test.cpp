// Inverse DCT: the IEEE 1180-1990 accuracy test on every kernel path, the exact
// DC-only and single-coefficient cases, and extreme inputs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>

#include "dsp/dsp_path.h"
#include "decode/picture_decoder.h"

namespace framelift {
namespace {

// c(u) cos((2x + 1) u pi / 16) / 2, the 8-point DCT basis.
struct Basis {
  Basis() {
    const double pi = std::acos(-1.0);
    for (int x = 0; x < 8; ++x) {
      for (int u = 0; u < 8; ++u) {
        const double cu = u == 0 ? std::sqrt(0.5) : 1.0;
        c[x][u] = cu * std::cos((2 * x + 1) * u * pi / 16) / 2;
      }
    }
  }
  double c[8][8];
};
const Basis kBasis;

// Reference inverse DCT of ISO/IEC 13818-2 Annex A, in double precision, rounded and clipped.
void ReferenceIdct(const int16_t in[64], int16_t out[64]) {
  double tmp[64];
  for (int y = 0; y < 8; ++y) {
    for (int u = 0; u < 8; ++u) {
      double s = 0;
      for (int v = 0; v < 8; ++v) s += kBasis.c[y][v] * in[8 * v + u];
      tmp[8 * y + u] = s;
    }
  }
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      double s = 0;
      for (int u = 0; u < 8; ++u) s += kBasis.c[x][u] * tmp[8 * y + u];
      out[8 * y + x] = static_cast<int16_t>(std::clamp(std::floor(s + 0.5), -256.0, 255.0));
    }
  }
}

// Forward DCT of a sample block, rounded and clipped to -2048..2047 (IEEE 1180 step 2).
void ReferenceFdct(const int16_t in[64], int16_t out[64]) {
  double tmp[64];
  for (int y = 0; y < 8; ++y) {
    for (int u = 0; u < 8; ++u) {
      double s = 0;
      for (int x = 0; x < 8; ++x) s += kBasis.c[x][u] * in[8 * y + x];
      tmp[8 * y + u] = s;
    }
  }
  for (int v = 0; v < 8; ++v) {
    for (int u = 0; u < 8; ++u) {
      double s = 0;
      for (int y = 0; y < 8; ++y) s += kBasis.c[y][v] * tmp[8 * y + u];
      out[8 * v + u] = static_cast<int16_t>(std::clamp(std::floor(s + 0.5), -2048.0, 2047.0));
    }
  }
}

class IdctTest : public ::testing::Test {
 protected:
  CPictureDecoder decoder;
};

// The random number generator of IEEE 1180-1990: integers uniformly in [-low, high].
class Ieee1180Random {
 public:
  int32_t Next(int32_t low, int32_t high) {
    state_ = state_ * 1103515245u + 12345u;
    const double x = static_cast<double>(state_ & 0x7FFFFFFEu) / static_cast<double>(0x7FFFFFFF);
    return static_cast<int32_t>(x * (low + high + 1)) - low;
  }

 private:
  uint32_t state_ = 1;
};

// IEEE 1180-1990 on every kernel path the CPU runs: for each range 10000 random sample blocks
// from its generator (and the same blocks negated), transformed forward in double precision,
// rounded and clipped to -2048..2047, then back by the kernel and by the double-precision
// reference (rounded, clipped to -256..255). Its limits: peak error 1, per-position mean square
// error 0.06, overall 0.02, per-position mean error 0.015, overall 0.0015; zero in, zero out.
class Ieee1180Test : public ::testing::TestWithParam<DspPath> {
 protected:
  void SetUp() override {
    if (!DspPathAvailable(GetParam())) GTEST_SKIP() << DspPathName(GetParam()) << " not available here";
    ASSERT_TRUE(ForceDspPath(GetParam()));
  }
  void TearDown() override { ForceDspPath(DspPath::kBest); }
  CPictureDecoder decoder;
};

TEST_P(Ieee1180Test, MeetsTheAccuracyLimits) {
  struct Range {
    int low, high;
  };
  const Range ranges[] = {{256, 255}, {5, 5}, {300, 300}};
  for (const Range& range : ranges) {
    for (const int sign : {1, -1}) {
      SCOPED_TRACE(::testing::Message()
                   << "range -" << range.low << ".." << range.high << " sign " << sign);
      Ieee1180Random random;
      constexpr int kBlocks = 10000;
      double errorSum[64] = {}, squareSum[64] = {};
      int peak = 0;
      for (int b = 0; b < kBlocks; ++b) {
        int16_t pixels[64], coefficients[64], expected[64];
        for (int16_t& p : pixels) p = static_cast<int16_t>(sign * random.Next(range.low, range.high));
        ReferenceFdct(pixels, coefficients);
        ReferenceIdct(coefficients, expected);
        decoder.InverseDct(coefficients);
        for (int i = 0; i < 64; ++i) {
          const int e = coefficients[i] - expected[i];
          peak = std::max(peak, std::abs(e));
          errorSum[i] += e;
          squareSum[i] += e * e;
        }
      }
      double totalError = 0, totalSquare = 0, worstMean = 0, worstSquare = 0;
      for (int i = 0; i < 64; ++i) {
        totalError += errorSum[i];
        totalSquare += squareSum[i];
        worstMean = std::max(worstMean, std::fabs(errorSum[i]) / kBlocks);
        worstSquare = std::max(worstSquare, squareSum[i] / kBlocks);
      }
      std::printf("IEEE 1180 %-9s range -%d..%d sign %+d: peak %d, worst position mse %.4f, overall mse %.4f, "
                  "worst position mean %.4f, overall mean %.5f\n",
                  DspPathName(GetParam()), range.low, range.high, sign, peak, worstSquare,
                  totalSquare / (64.0 * kBlocks), worstMean, std::fabs(totalError) / (64.0 * kBlocks));
      EXPECT_LE(peak, 1);
      EXPECT_LE(worstSquare, 0.06);
      EXPECT_LE(totalSquare / (64.0 * kBlocks), 0.02);
      EXPECT_LE(worstMean, 0.015);
      EXPECT_LE(std::fabs(totalError) / (64.0 * kBlocks), 0.0015);
    }
  }
  int16_t zero[64] = {};
  decoder.InverseDct(zero);
  for (int16_t v : zero) EXPECT_EQ(v, 0) << "zero in, zero out";
}

INSTANTIATE_TEST_SUITE_P(Paths, Ieee1180Test,
                         ::testing::Values(DspPath::kReference, DspPath::kSse2, DspPath::kAvx2),
                         [](const ::testing::TestParamInfo<DspPath>& info) { return std::string(DspPathName(info.param)); });

TEST_F(IdctTest, DcOnlyBlocksComeOutFlatAndExact) {
  // Row: 8 * dc; column: (8 * dc + 32) >> 6, clipped to -256..255.
  for (int dc = -4096; dc < 4096; ++dc) {
    int16_t block[64] = {};
    block[0] = static_cast<int16_t>(dc);
    decoder.InverseDct(block);
    const int expected = std::clamp((8 * dc + 32) >> 6, -256, 255);
    for (int i = 0; i < 64; ++i) ASSERT_EQ(block[i], expected) << "dc " << dc << " at " << i;
  }
  struct Case {
    int16_t dc;
    int16_t sample;
  };
  const Case cases[] = {{0, 0},      {1, 0},         {4, 1},         {-8, -1},
                        {1024, 128}, {8 * 255, 255}, {8 * 256, 255}, {-8 * 300, -256}};
  for (const Case& c : cases) {
    int16_t block[64] = {};
    block[0] = c.dc;
    decoder.InverseDct(block);
    for (int16_t v : block) EXPECT_EQ(v, c.sample) << "dc " << c.dc;
  }
}

TEST_F(IdctTest, SingleCoefficientBlocksMatchTheReference) {
  // One non-zero coefficient anywhere: the fast paths (row and column shortcuts) and the full path
  // meet in one block.
  for (int position = 0; position < 64; ++position) {
    for (const int16_t value :
         {int16_t{1}, int16_t{-7}, int16_t{64}, int16_t{-300}, int16_t{1023}, int16_t{-2048}}) {
      int16_t block[64] = {}, expected[64];
      block[position] = value;
      ReferenceIdct(block, expected);
      decoder.InverseDct(block);
      for (int i = 0; i < 64; ++i) {
        ASSERT_LE(std::abs(block[i] - expected[i]), 1)
            << "position " << position << " value " << value << " at " << i;
      }
    }
  }
}

TEST_F(IdctTest, ExtremeCoefficientsStayInRange) {
  // Large coefficients overflow 16-bit row results and would overflow 32-bit products; the
  // samples must still come out in -256..255 (run under UndefinedBehaviorSanitizer to see the
  // arithmetic stay defined).
  std::mt19937 random(7);
  std::uniform_int_distribution<int> any(-32768, 32767);
  const int16_t extremes[] = {-32768, 32767, -2048, 2047};
  for (int b = 0; b < 20000; ++b) {
    int16_t block[64];
    for (int16_t& v : block) {
      v = b % 2 == 0 ? static_cast<int16_t>(any(random)) : extremes[random() % 4];
    }
    decoder.InverseDct(block);
    for (int16_t v : block) {
      ASSERT_GE(v, -256);
      ASSERT_LE(v, 255);
    }
  }
  // Four saturated coefficients in one row, the pattern whose third-stage product exceeds 2^31.
  int16_t block[64] = {};
  block[1] = 2047;
  block[7] = -2048;
  block[5] = -2048;
  block[3] = -2048;
  int16_t expected[64];
  ReferenceIdct(block, expected);
  decoder.InverseDct(block);
  for (int i = 0; i < 64; ++i) EXPECT_LE(std::abs(block[i] - expected[i]), 1) << i;
}

}  // namespace
}  // namespace framelift
