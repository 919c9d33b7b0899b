// The media call's colour matrix: streams that signal none get BT.601 at standard definition and
// BT.709 above it, checked against ffmpeg's RGB picture of the same picture (scripts/
// make-colour-fixtures.sh); a signalled matrix, and MPEG-1's, give the library's own bitmap.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "framelift.h"
#include "framelift_media.h"
#include "media/colour_matrix.h"
#include "support/test_files.h"

namespace framelift::media {
namespace {

using Bytes = std::vector<uint8_t>;

// ffmpeg's conversion with the matrix the stream is shown with scores well above this; with the
// other matrix (BT.709 for BT.601 or the reverse) about 27-30 dB on these bars.
constexpr double kMinPsnr = 33;

std::string Colour(const std::string& name) { return framelift_test::DataPath("colour/" + name); }

Bytes Read(const std::string& path) {
  Bytes bytes;
  EXPECT_TRUE(framelift_test::ReadFile(path, bytes)) << path;
  return bytes;
}

// The media call's RGB24 picture at the coded size, and its facts.
struct MediaPicture {
  int32_t status = -1;
  FrameliftImage image{};
  Bytes rgb;
};

MediaPicture FromMediaCall(const std::string& path) {
  MediaPicture picture;
  FrameliftMediaOptions options;
  FrameliftMediaDefaults(&options, sizeof options);
  options.display_aspect = 0;
  picture.image.struct_size = sizeof picture.image;
  picture.status = FrameliftMediaPictureFromPath(path.c_str(), &options, &picture.image);
  if (picture.image.pixels != nullptr)
    picture.rgb.assign(picture.image.pixels, picture.image.pixels + size_t(picture.image.stride) * size_t(picture.image.height));
  FrameliftImageFree(&picture.image);
  return picture;
}

// FrameliftEx's bitmap of the same stream as top-down RGB24 rows; empty when it gives none.
Bytes FromLibrary(const Bytes& stream) {
  const Bytes input = framelift_test::HostBuffer(stream);
  void* block = FrameliftEx(input.data(), static_cast<uint32_t>(stream.size()), nullptr);
  if (block == nullptr) return {};
  const uint8_t* dib = static_cast<const uint8_t*>(GlobalLock(block));
  const uint32_t width = dib[4] | dib[5] << 8 | dib[6] << 16 | uint32_t{dib[7]} << 24;
  const uint32_t height = dib[8] | dib[9] << 8 | dib[10] << 16 | uint32_t{dib[11]} << 24;
  const size_t rowBytes = (size_t{width} * 3 + 3) & ~size_t{3};
  Bytes rgb(size_t{width} * height * 3);
  for (uint32_t y = 0; y < height; ++y) {
    const uint8_t* bgr = dib + 40 + rowBytes * (height - 1 - y);
    for (uint32_t x = 0; x < width; ++x)
      for (int c = 0; c < 3; ++c) rgb[(size_t{y} * width + x) * 3 + c] = bgr[3 * x + 2 - c];
  }
  GlobalUnlock(block);
  GlobalFree(block);
  return rgb;
}

struct UnsignalledCase {
  const char* stream;
  int32_t width, height;
  int32_t matrix;       // reported: 5 (BT.601 row) or 1 (BT.709)
  bool libraryAgrees;   // FrameliftEx's row 0 (BT.709) gives the same picture
};

TEST(ColourTest, StandardDefinitionEndsAt1280SamplesOrAbove608Lines) {
  struct Case {
    uint32_t width, height;
    uint8_t matrix;
  };
  const Case cases[] = {
      {352, 288, 5},  {720, 480, 5},  {720, 576, 5},   {720, 608, 5},    // D-10's 608 lines
      {720, 609, 1},  {1279, 608, 5}, {1280, 576, 1},  {1280, 720, 1},
      {1440, 1080, 1}, {1920, 1080, 1}, {704, 1152, 1}, {4112, 8200, 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MatrixWhenUnsignalled(c.width, c.height), c.matrix) << c.width << " x " << c.height;
}

TEST(ColourTest, StreamsWithoutColourDescriptionGetTheMatrixPlayersUse) {
  const UnsignalledCase cases[] = {
      {"sd_no_colour.m2v", 720, 576, 5, false},
      {"hd_no_colour.m2v", 1920, 1080, 1, true},
  };
  for (const UnsignalledCase& c : cases) {
    SCOPED_TRACE(c.stream);
    const MediaPicture picture = FromMediaCall(Colour(c.stream));
    ASSERT_EQ(picture.status, 0) << picture.image.message;
    ASSERT_EQ(picture.image.width, c.width);
    ASSERT_EQ(picture.image.height, c.height);
    EXPECT_EQ(picture.image.display_horizontal_size, 0);  // no sequence display extension
    EXPECT_EQ(picture.image.matrix_coefficients, c.matrix);
    const Bytes reference = Read(Colour(std::string(c.stream) + ".ref.rgb.gz"));
    ASSERT_EQ(reference.size(), picture.rgb.size());
    const double psnr = framelift_test::Psnr(picture.rgb.data(), reference.data(), reference.size());
    EXPECT_GE(psnr, kMinPsnr);
    RecordProperty(std::string(c.stream) + "_psnr", std::to_string(psnr));

    // The library's own bitmap keeps ISO/IEC 13818-2's BT.709: the same picture at HD, a worse
    // match to what players show at SD.
    const Bytes library = FromLibrary(Read(Colour(c.stream)));
    ASSERT_EQ(library.size(), picture.rgb.size());
    if (c.libraryAgrees) {
      EXPECT_EQ(library, picture.rgb);
    } else {
      EXPECT_LT(framelift_test::Psnr(library.data(), reference.data(), reference.size()), kMinPsnr);
    }
  }
}

TEST(ColourTest, ASignalledMatrixIsAlwaysUsed) {
  struct Case {
    std::string stream;
    int32_t matrix;
  };
  const Case cases[] = {
      {Colour("sd_bt709.m2v"), 1},                                      // SD signalling BT.709
      {Colour("hd_smpte170m.m2v"), 6},                                  // HD signalling the BT.601 row
      {framelift_test::DataPath("corpus/m2_576i_dualprime.m2v"), 5},   // SD signalling code 5
      {framelift_test::DataPath("corpus/m2_709.m2v"), 1},              // HD signalling BT.709
      {framelift_test::DataPath("corpus/m1_cif_1pic.m1v"), 5},         // MPEG-1: always code 5
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stream);
    const MediaPicture picture = FromMediaCall(c.stream);
    ASSERT_EQ(picture.status, 0) << picture.image.message;
    EXPECT_EQ(picture.image.matrix_coefficients, c.matrix);
    const Bytes library = FromLibrary(Read(c.stream));
    ASSERT_FALSE(library.empty());
    EXPECT_EQ(library, picture.rgb);
  }
}

}  // namespace
}  // namespace framelift::media
