// The picture file encoders: PNG read back with libpng, PPM and BMP layouts, format names.
#include <png.h>

#include <gtest/gtest.h>

#include "image_writers.h"
#include "support/xorshift.h"

namespace framelift_cli {
namespace {

// A picture of RGB rows without padding, as the media call gives it.
struct RgbImage {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> pixels;

  const uint8_t* Row(uint32_t y) const { return pixels.data() + size_t{y} * width * 3; }
  operator FrameliftImage() const {  // NOLINT(google-explicit-constructor)
    FrameliftImage image{};
    image.struct_size = sizeof image;
    image.width = static_cast<int32_t>(width);
    image.height = static_cast<int32_t>(height);
    image.stride = static_cast<int32_t>(width * 3);
    image.pixel_format = FRAMELIFT_PIXELS_RGB24;
    image.pixels = const_cast<uint8_t*>(pixels.data());
    return image;
  }
};

// Checks the encoders against small generated pictures whose three channels follow different
// formulas, so swapped channels, rows or columns show up as differences. PNG files go back through
// DecodePng and are compared as pixels, while PPM and BMP files are checked byte by byte at their
// offsets. AsBitmapRows lays the same picture out as a bottom-up bitmap, and encoding or resizing
// that view must match the result from the RGB original. The last test covers the choice of format
// from names.
RgbImage Pattern(uint32_t width, uint32_t height) {
  RgbImage image;
  image.width = width;
  image.height = height;
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x)
      image.pixels.insert(image.pixels.end(), {static_cast<uint8_t>(x * 7), static_cast<uint8_t>(y * 11),
                                               static_cast<uint8_t>(x ^ y)});
  return image;
}

// Reads in libpng's two steps: the first parses the header and sets the size, the second converts
// to packed RGB rows. A failure in either returns an empty vector, which can't equal the pixels of
// a non-empty picture.
std::vector<uint8_t> DecodePng(const std::vector<uint8_t>& file, uint32_t& width, uint32_t& height) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&png, file.data(), file.size())) return {};
  width = png.width;
  height = png.height;
  // The format has to be set before PNG_IMAGE_SIZE, which computes the buffer size from it: 13x5
  // in RGB needs 195 bytes.
  png.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(png));
  if (!png_image_finish_read(&png, nullptr, pixels.data(), 0, nullptr)) return {};
  return pixels;
}

// Random samples: deflate stores them, so the bands' stored blocks and their joins are read too.
RgbImage Noise(uint32_t width, uint32_t height) {
  RgbImage image;
  image.width = width;
  image.height = height;
  image.pixels.resize(size_t{width} * height * 3);
  uint32_t state = 0x2545F491u;
  for (uint8_t& sample : image.pixels) sample = static_cast<uint8_t>(framelift_test::Next(state) >> 24);
  return image;
}

// Rows that repeat a pattern of 16 pixels with a different shift per row (long matches, few runs)
// over a gradient with noise of one step (runs of one byte after the Paeth filter, few matches).
RgbImage Repeats(uint32_t width, uint32_t height) {
  RgbImage image = Noise(width, height);
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width * 3; ++x) image.pixels[(size_t{y} * width * 3) + x] &= 0x0F;
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width * 3; ++x)
      image.pixels[(size_t{y} * width * 3) + x] = image.pixels[(size_t{y % 16} * width * 3) + ((x + 3 * y) % 48)];
  return image;
}
RgbImage Gradient(uint32_t width, uint32_t height) {
  RgbImage image = Noise(width, height);
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width * 3; ++x) {
      uint8_t& sample = image.pixels[(size_t{y} * width * 3) + x];
      sample = static_cast<uint8_t>((x / 3 + y) / 8 + (sample < 16 ? 1 : 0));
    }
  return image;
}

RgbImage Flat(uint32_t width, uint32_t height) {
  RgbImage image;
  image.width = width;
  image.height = height;
  image.pixels.assign(size_t{width} * height * 3, 0x5A);
  return image;
}

// One band (13 x 5), and pictures of several bands of rows deflated apart and joined (1080 rows
// of a 1920-pixel picture are 64 bands); odd widths, one pixel wide (three bands), long runs of
// one byte (flat, gradient) and rows that repeat.
TEST(ImageWritersTest, PngDecodesBackToTheSamePixelsWithEveryFilterAndDeflate) {
  const RgbImage images[] = {Pattern(13, 5),       Pattern(701, 480),    Noise(640, 400),    Pattern(1920, 1080),
                             Gradient(333, 701),   Gradient(1, 20000),   Flat(997, 300),     Repeats(257, 333)};
  for (const RgbImage& image : images) {
    for (const PngFilters filters : {PngFilters::kNone, PngFilters::kSub, PngFilters::kUp, PngFilters::kPaeth,
                                     PngFilters::kAll}) {
      if (image.width == 1920 && filters != PngFilters::kPaeth) continue;
      // Runs only (the thumbnails' choice); all matches; measured between them (full size).
      for (const PngDeflate deflate : {PngDeflate::kRunsOnly, PngDeflate::kMatches, PngDeflate::kMeasured}) {
        std::vector<uint8_t> file;
        std::string error;
        ASSERT_TRUE(EncodePng(image, file, error, PngChoice{filters, deflate})) << error;
        uint32_t width = 0, height = 0;
        EXPECT_EQ(DecodePng(file, width, height), image.pixels) << image.width << "x" << image.height << " "
                                                                 << static_cast<int>(filters) << " "
                                                                 << static_cast<int>(deflate);
        EXPECT_EQ(width, image.width);
        EXPECT_EQ(height, image.height);
      }
    }
  }
}

// The measured choice takes all matches where its trial bands find them more than 4 % smaller
// (rows that repeat: 98 %; the gradients, whose rows shift by a pixel: 5-6 %), runs only where
// they are not (noise), and the file is then the one that mode alone gives.
TEST(ImageWritersTest, PngMeasuredChoiceFollowsTheSmallerMode) {
  struct Case {
    RgbImage image;
    bool runsWin;
  };
  const Case cases[] = {
      {Repeats(1920, 1080), false}, {Gradient(1920, 1080), false}, {Gradient(320, 180), false}, {Noise(640, 400), true}};
  for (const Case& c : cases) {
    std::vector<uint8_t> matches, runs, measured;
    std::string error;
    ASSERT_TRUE(EncodePng(c.image, matches, error, PngChoice{PngFilters::kPaeth, PngDeflate::kMatches}));
    ASSERT_TRUE(EncodePng(c.image, runs, error, PngChoice{PngFilters::kPaeth, PngDeflate::kRunsOnly}));
    ASSERT_TRUE(EncodePng(c.image, measured, error, PngChoice{PngFilters::kPaeth, PngDeflate::kMeasured}));
    // The whole files differ as the trial bands do.
    EXPECT_EQ(matches.size() * 100 >= runs.size() * 96, c.runsWin) << runs.size() << " " << matches.size();
    EXPECT_EQ(measured, c.runsWin ? runs : matches) << c.image.width;
  }
}

// Pixels of another layout are refused, not written as RGB.
TEST(ImageWritersTest, OnlyRgb24PicturesAreEncoded) {
  using Encoder = bool (*)(const FrameliftImage&, std::vector<uint8_t>&, std::string&);
  const Encoder encoders[] = {
      [](const FrameliftImage& i, std::vector<uint8_t>& f, std::string& e) { return EncodePng(i, f, e); }, EncodePpm,
      EncodeBmp};
  const RgbImage picture = Pattern(13, 5);
  FrameliftImage bgra = picture;
  bgra.pixel_format = FRAMELIFT_PIXELS_BGRA32;
  FrameliftImage empty = picture;
  empty.height = 0;
  for (const Encoder encode : encoders) {
    std::vector<uint8_t> file;
    std::string error;
    EXPECT_TRUE(encode(picture, file, error)) << error;
    for (const FrameliftImage& refused : {bgra, empty}) {
      error.clear();
      EXPECT_FALSE(encode(refused, file, error));
      EXPECT_NE(error.find("not an RGB24 picture"), std::string::npos) << error;
    }
  }
}

// A picture whose filtered bytes pass zlib's 32-bit counts is refused before its pixels are read
// (its product of 858 993 460-byte rows by 5 is 4 past 2^32: in 32-bit arithmetic, 4 bytes).
TEST(ImageWritersTest, PngRefusesPicturesBeyondItsCountsBeforeReadingThem) {
  const RgbImage small = Pattern(13, 5);
  for (const int32_t width : {286331153, 715827882}) {
    FrameliftImage huge = small;
    huge.width = width;
    huge.stride = 3 * width;
    std::vector<uint8_t> file;
    std::string error;
    EXPECT_FALSE(EncodePng(huge, file, error));
    EXPECT_NE(error.find("too large"), std::string::npos) << width << ": " << error;
    EXPECT_TRUE(file.empty());
  }
}

TEST(ImageWritersTest, PpmIsHeaderThenSamples) {
  const RgbImage image = Pattern(3, 2);
  std::vector<uint8_t> file;
  std::string error;
  ASSERT_TRUE(EncodePpm(image, file, error));
  const std::string header = "P6\n3 2\n255\n";
  ASSERT_EQ(file.size(), header.size() + 18);
  EXPECT_EQ(std::string(file.begin(), file.begin() + header.size()), header);
  EXPECT_TRUE(std::equal(image.pixels.begin(), image.pixels.end(), file.begin() + header.size()));
}

TEST(ImageWritersTest, BmpRowsAreBottomUpBgrPaddedToFourBytes) {
  const RgbImage image = Pattern(3, 2);  // 9 bytes a row, padded to 12
  std::vector<uint8_t> file;
  std::string error;
  ASSERT_TRUE(EncodeBmp(image, file, error));
  ASSERT_EQ(file.size(), 14u + 40 + 24);
  auto le32 = [&](size_t at) {
    return uint32_t{file[at]} | uint32_t{file[at + 1]} << 8 | uint32_t{file[at + 2]} << 16 | uint32_t{file[at + 3]} << 24;
  };
  EXPECT_EQ(file[0], 'B');
  EXPECT_EQ(file[1], 'M');
  EXPECT_EQ(le32(2), file.size());
  EXPECT_EQ(le32(10), 54u);
  EXPECT_EQ(le32(14), 40u);
  EXPECT_EQ(le32(18), 3u);
  EXPECT_EQ(le32(22), 2u);
  EXPECT_EQ(file[28], 24);
  EXPECT_EQ(le32(34), 24u);
  EXPECT_EQ(le32(38), 200u);
  // File row 0 holds picture row 1, the bottom one, so the source row is counted down as the file
  // row goes up.
  for (uint32_t row = 0; row < 2; ++row) {
    const uint8_t* out = file.data() + 54 + 12 * row;
    const uint8_t* in = image.Row(1 - row);
    for (uint32_t x = 0; x < 3; ++x) {
      EXPECT_EQ(out[3 * x], in[3 * x + 2]);
      EXPECT_EQ(out[3 * x + 1], in[3 * x + 1]);
      EXPECT_EQ(out[3 * x + 2], in[3 * x]);
    }
    EXPECT_EQ(out[9] | out[10] | out[11], 0);
  }
}

// Letter case doesn't matter, and only the text after the last dot of the final path component
// counts: a dot in a directory name is ignored, and .bmp.tmp is no bitmap.
TEST(ImageWritersTest, FormatsByNameAndExtension) {
  EXPECT_EQ(FormatFromName("png"), ImageFormat::kPng);
  EXPECT_EQ(FormatFromName("BMP"), ImageFormat::kBmp);
  EXPECT_EQ(FormatFromName("ppm"), ImageFormat::kPpm);
  EXPECT_EQ(FormatFromName("gif"), ImageFormat::kNone);
  EXPECT_EQ(FormatFromFileName("out/thumb.PNG"), ImageFormat::kPng);
  EXPECT_EQ(FormatFromFileName("a.b/picture"), ImageFormat::kNone);
  EXPECT_EQ(FormatFromFileName("picture.bmp.tmp"), ImageFormat::kNone);
  EXPECT_EQ(FormatFromFileName(".ppm"), ImageFormat::kPpm);
}

}  // namespace
}  // namespace framelift_cli
