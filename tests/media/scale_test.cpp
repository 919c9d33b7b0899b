// Fitting thumbnails in N x N and resampling: sizes, flat pictures, averages and interpolation.
#include <gtest/gtest.h>

#include "media/scale.h"

namespace framelift::media {
namespace {

// Builds a test picture by asking `sample` for each channel of each pixel. `sample` is a plain
// function pointer, so the tests can pass only lambdas that capture nothing.
RgbImage Filled(uint32_t width, uint32_t height, uint8_t (*sample)(uint32_t x, uint32_t y, int channel)) {
  RgbImage image;
  image.width = width;
  image.height = height;
  // Widening the first factor to size_t makes the whole product size_t, so it cannot wrap at 32
  // bits where size_t is wider.
  image.pixels.resize(size_t{width} * height * 3);
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x)
      for (int c = 0; c < 3; ++c) image.Row(y)[3 * x + c] = sample(x, y, c);
  return image;
}

TEST(FitWithinTest, KeepsTheShapeAndNeverEnlarges) {
  struct Case {
    PictureSize size;
    uint32_t limit;
    PictureSize fitted;
  };
  // The shorter side is rounded to the nearest: 288 * 100 / 352 = 81.8 gives 82. It never drops
  // below 1, as with 16383x1 in 64, and a limit of 0 leaves the size alone.
  const Case cases[] = {
      {{1280, 720}, 256, {256, 144}},  {{720, 1280}, 256, {144, 256}}, {{768, 576}, 128, {128, 96}},
      {{352, 288}, 100, {100, 82}},    {{350, 286}, 128, {128, 105}},  {{720, 576}, 720, {720, 576}},
      {{320, 240}, 512, {320, 240}},   {{16383, 1}, 64, {64, 1}},      {{1, 16383}, 64, {1, 64}},
      {{500, 500}, 1, {1, 1}},         {{720, 576}, 0, {720, 576}},
  };
  for (const Case& c : cases) {
    const PictureSize fitted = FitWithin(c.size, c.limit);
    EXPECT_EQ(fitted.width, c.fitted.width) << c.size.width << "x" << c.size.height << " in " << c.limit;
    EXPECT_EQ(fitted.height, c.fitted.height) << c.size.width << "x" << c.size.height << " in " << c.limit;
  }
}

TEST(ResizeTest, FlatPictureStaysFlatAtEverySize) {
  const RgbImage flat = Filled(37, 23, [](uint32_t, uint32_t, int c) { return static_cast<uint8_t>(40 + 90 * c); });
  // Besides shrinking and growing both ways, some sizes change one axis only, and 111x7 widens
  // while it flattens.
  const PictureSize sizes[] = {{1, 1}, {5, 3}, {37, 23}, {36, 22}, {100, 23}, {37, 80}, {111, 7}};
  for (const PictureSize& size : sizes) {
    RgbImage result;
    ASSERT_TRUE(Resize(flat, size.width, size.height, result));
    ASSERT_EQ(result.width, size.width);
    ASSERT_EQ(result.height, size.height);
    ASSERT_EQ(result.pixels.size(), size_t{size.width} * size.height * 3);
    // Pixels are packed without row padding, so i % 3 is the channel: 40, 130 or 220. The match is
    // exact, so the weights of each output sample must add up to one without rounding drift.
    for (size_t i = 0; i < result.pixels.size(); ++i)
      ASSERT_EQ(result.pixels[i], 40 + 90 * (i % 3)) << size.width << "x" << size.height << " at " << i;
  }
}

TEST(ResizeTest, HalvingAveragesPairsAndTheIdentityCopies) {
  // Columns alternate 0 and 200, rows 0 and 100 in the green channel.
  const RgbImage stripes = Filled(8, 6, [](uint32_t x, uint32_t y, int c) {
    return static_cast<uint8_t>(c == 0 ? (x % 2) * 200 : c == 1 ? (y % 2) * 100 : x * 10 + y);
  });
  RgbImage half;
  ASSERT_TRUE(Resize(stripes, 4, 3, half));
  // Each output pixel covers one 2x2 block. For x = 3, y = 2 the third channel averages 64, 74, 65
  // and 75 to 69.5, which rounds up to 70.
  for (uint32_t y = 0; y < 3; ++y) {
    for (uint32_t x = 0; x < 4; ++x) {
      EXPECT_EQ(half.Row(y)[3 * x], 100);
      EXPECT_EQ(half.Row(y)[3 * x + 1], 50);
      // Mean of x*10+y over the 2x2 block: 20x + 5 + 2y + 0.5, rounded.
      EXPECT_EQ(half.Row(y)[3 * x + 2], 20 * x + 2 * y + 6);
    }
  }
  RgbImage same;
  ASSERT_TRUE(Resize(stripes, 8, 6, same));
  EXPECT_EQ(same.pixels, stripes.pixels);
}

TEST(ResizeTest, GrowingInterpolatesBetweenSampleCentres) {
  // Two samples 0 and 200 widened to four: centres at -1/4, 1/4, 3/4 and 5/4 source samples.
  const RgbImage pair = Filled(2, 1, [](uint32_t x, uint32_t, int) { return static_cast<uint8_t>(x * 200); });
  RgbImage wide;
  ASSERT_TRUE(Resize(pair, 4, 1, wide));
  // The outer centres fall outside the source and take the edge sample; the inner ones mix 0 and
  // 200 in the ratios 3:1 and 1:3, giving 50 and 150.
  const uint8_t expected[] = {0, 50, 150, 200};
  for (uint32_t x = 0; x < 4; ++x) EXPECT_EQ(wide.Row(0)[3 * x], expected[x]) << x;
}

TEST(ResizeTest, RefusesEmptySizes) {
  const RgbImage one = Filled(1, 1, [](uint32_t, uint32_t, int) { return uint8_t{7}; });
  RgbImage result;
  EXPECT_FALSE(Resize(one, 0, 1, result));
  // A default-constructed source has no pixels to sample, so a valid target size does not help.
  EXPECT_FALSE(Resize(RgbImage(), 4, 4, result));
}

// The scaler reads the library's bitmap rows (bottom-up BGR, padded to four bytes) in place: the
// same picture as from their RGB copy.
TEST(ResizeTest, BottomUpBgrViewGivesTheSamePictureAsItsRgbCopy) {
  const RgbImage image = Filled(13, 5, [](uint32_t x, uint32_t y, int c) {
    return static_cast<uint8_t>(c == 0 ? x * 7 : c == 1 ? y * 11 : x ^ y);
  });
  // 13 pixels take 39 bytes, padded to 40. The type is signed because the view below needs the
  // negated stride.
  const ptrdiff_t rowBytes = 40;
  // The 0xEE filler stays in each row's padding byte, so a scaler that read it as a sample would
  // be likely to differ from the RGB result.
  std::vector<uint8_t> rows(rowBytes * 5, 0xEE);
  for (uint32_t y = 0; y < 5; ++y)
    for (uint32_t x = 0; x < 13; ++x)
      for (int c = 0; c < 3; ++c) rows[rowBytes * (4 - y) + 3 * x + c] = image.Row(y)[3 * x + 2 - c];
  // The view starts at the last stored row, which is the top of the picture, and steps back 40
  // bytes a row: offsets 160, 120, 80, 40, 0.
  const RgbView view(13, 5, rows.data() + rowBytes * 4, -rowBytes, true);
  // Shrinking, the unchanged size and growing are each compared.
  for (const PictureSize size : {PictureSize{6, 3}, PictureSize{13, 5}, PictureSize{20, 9}}) {
    RgbImage fromRgb, fromView;
    ASSERT_TRUE(Resize(image, size.width, size.height, fromRgb));
    ASSERT_TRUE(Resize(view, size.width, size.height, fromView));
    EXPECT_EQ(fromRgb.pixels, fromView.pixels) << size.width << "x" << size.height;
  }
}

}  // namespace
}  // namespace framelift::media
