// Chroma up-sampling filters against direct formulas: every filter code, edges, odd sizes, clipping.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "output/output_fixture.h"
#include "output/upsample.h"

namespace framelift_test {
namespace {

using framelift::UpsampleHorizontal;
using framelift::UpsampleVertical;
using framelift::kInvalid;

// Source samples: random, or alternating 0/255 columns and rows, which drives the filters into
// both ends of the clip table.
std::vector<uint8_t> Source(int stride, int rows, bool extreme, uint32_t seed) {
  std::vector<uint8_t> s(size_t(stride) * rows);
  std::mt19937 random(seed);
  for (int r = 0; r < rows; ++r) {
    for (int x = 0; x < stride; ++x) {
      s[size_t(r) * stride + x] =
          extreme ? static_cast<uint8_t>(((r / 2 + x) & 1) ? 255 : 0) : static_cast<uint8_t>(random());
    }
  }
  return s;
}

struct Size {
  int width;
  int rows;
};

// Widths and rows below, at and beyond the six-tap reach, odd and even.
const Size kSizes[] = {{1, 1}, {1, 2}, {2, 2}, {3, 4}, {5, 6}, {6, 7}, {7, 8}, {8, 14}, {13, 10}, {45, 36}};

class UpsampleTest : public ::testing::TestWithParam<bool> {
 protected:
  framelift::StatusCode status = framelift::kOk;
};

TEST_P(UpsampleTest, VerticalProgressiveMatchesFormula) {
  for (const Size& size : kSizes) {
    const int stride = size.width + 3;  // the source stride differs from the width
    const std::vector<uint8_t> src = Source(stride, size.rows, GetParam(), size.width * 31 + size.rows);
    // One guard byte past the packed output catches any write beyond 2 x rows x width.
    std::vector<uint8_t> dst(size_t(2 * size.rows) * size.width + 1, 0xA5);
    ASSERT_EQ(1, UpsampleVertical(src.data(), size.width, size.rows, stride, dst.data(), 4, status));
    const std::vector<uint8_t> expected = ReferenceVerticalProgressive(src.data(), size.width, size.rows, stride);
    EXPECT_EQ(0xA5, dst.back());
    dst.pop_back();
    EXPECT_EQ(expected, dst) << size.width << "x" << size.rows;
  }
}

TEST_P(UpsampleTest, VerticalInterlacedFiltersEachFieldWithinItself) {
  for (const Size& size : kSizes) {
    const int rows = size.rows & ~1;  // the writer passes an even count
    if (rows == 0) continue;
    const int stride = size.width + 5;
    const std::vector<uint8_t> src = Source(stride, rows, GetParam(), size.width * 17 + rows);
    std::vector<uint8_t> dst(size_t(2 * rows) * size.width + 1, 0xA5);
    ASSERT_EQ(1, UpsampleVertical(src.data(), size.width, rows, stride, dst.data(), 5, status));
    const std::vector<uint8_t> expected = ReferenceVerticalInterlaced(src.data(), size.width, rows, stride);
    EXPECT_EQ(0xA5, dst.back());
    dst.pop_back();
    EXPECT_EQ(expected, dst) << size.width << "x" << rows;
  }
}

TEST(UpsampleFieldTest, FieldsDoNotMix) {
  // Top field all 40, bottom field all 200: per-field filtering keeps both exactly (taps sum to
  // 256), where a frame filter would blend them.
  framelift::StatusCode status = framelift::kOk;
  const int w = 4, h = 8;
  std::vector<uint8_t> src(w * h);
  for (int r = 0; r < h; ++r)
    for (int x = 0; x < w; ++x) src[r * w + x] = r % 2 == 0 ? 40 : 200;
  std::vector<uint8_t> dst(2 * w * h);
  ASSERT_EQ(1, UpsampleVertical(src.data(), w, h, w, dst.data(), 5, status));
  for (int m = 0; m < 2 * h; ++m)
    for (int x = 0; x < w; ++x) EXPECT_EQ(m % 2 == 0 ? 40 : 200, dst[m * w + x]) << "row " << m;
}

TEST_P(UpsampleTest, HorizontalMatchesFormula) {
  for (const int code : {2, 3}) {
    for (const Size& size : kSizes) {
      const int stride = size.width + 2;
      const std::vector<uint8_t> src = Source(stride, size.rows, GetParam(), code * 1000 + size.width);
      std::vector<uint8_t> dst(size_t(size.rows) * 2 * size.width + 1, 0xA5);
      ASSERT_EQ(1, UpsampleHorizontal(src.data(), size.width, size.rows, stride, dst.data(), code, status));
      const std::vector<uint8_t> expected = ReferenceHorizontal(src.data(), size.width, size.rows, stride, code);
      EXPECT_EQ(0xA5, dst.back());
      dst.pop_back();
      EXPECT_EQ(expected, dst) << "code " << code << " " << size.width << "x" << size.rows;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Samples, UpsampleTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "Extreme" : "Random";
                         });

TEST(UpsampleSitingTest, Mpeg2KeepsEvenSamplesAndMpeg1FiltersThem) {
  framelift::StatusCode status = framelift::kOk;
  const uint8_t src[8] = {10, 200, 30, 90, 250, 0, 128, 60};
  uint8_t mpeg2[16], mpeg1[16];
  ASSERT_EQ(1, UpsampleHorizontal(src, 8, 1, 8, mpeg2, 3, status));
  ASSERT_EQ(1, UpsampleHorizontal(src, 8, 1, 8, mpeg1, 2, status));
  int mpeg1Copies = 0;
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(src[i], mpeg2[2 * i]);
    mpeg1Copies += mpeg1[2 * i] == src[i];
  }
  EXPECT_LT(mpeg1Copies, 8);
}

TEST(UpsampleCodeTest, RejectsCodesOutsideEachFiltersSet) {
  const uint8_t src[4] = {};
  uint8_t dst[16] = {};
  for (const int code : {0, 2, 3, 6}) {
    framelift::StatusCode status = framelift::kOk;
    EXPECT_EQ(0, UpsampleVertical(src, 2, 2, 2, dst, code, status)) << code;
    EXPECT_EQ(kInvalid, status);
  }
  for (const int code : {0, 1, 4, 5}) {
    framelift::StatusCode status = framelift::kOk;
    EXPECT_EQ(0, UpsampleHorizontal(src, 2, 2, 2, dst, code, status)) << code;
    EXPECT_EQ(kInvalid, status);
  }
}

}  // namespace
}  // namespace framelift_test
