// D-10 (IMX) MXF from ffmpeg's mxf_d10 muxer: its SMPTE 386M picture items are read, and the
// display rectangle of its picture descriptor leaves out the 32 lines of vertical blanking. The
// fixture holds two 720x608 intra frames made from the corpus reference picture of
// m2_576i_frame.m2v below 32 white lines, the first one negated (scripts/make-container-fixtures.sh).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli_test_support.h"
#include "framelift_media.h"
#include "media/mxf.h"
#include "support/media_pixels.h"
#include "support/test_files.h"

namespace framelift::media {
namespace {

using Bytes = std::vector<uint8_t>;
using framelift_cli_test::Containers;
using framelift_cli_test::MakeTempDir;
using framelift_cli_test::ReadFile;
using framelift_cli_test::RunTool;
using framelift_cli_test::ToolRun;

constexpr size_t kLuma = 720 * 576;

// The Y plane of the picture the D-10 frames were made from, or of its negation.
Bytes SourceLuma(bool negated) {
  Bytes reference;
  EXPECT_TRUE(framelift_test::ReadFile(framelift_test::DataPath("corpus/m2_576i_frame.m2v.ref.yuv.gz"), reference));
  reference.resize(kLuma);
  if (negated)
    for (uint8_t& v : reference) v = static_cast<uint8_t>(255 - v);
  return reference;
}

framelift_test::TakenPicture TakePlanes(int32_t pictures) {
  FrameliftMediaOptions options;
  FrameliftMediaDefaults(&options, sizeof options);
  options.pixel_format = FRAMELIFT_PIXELS_YUV_PLANES;
  options.pictures = pictures;
  return framelift_test::TakePicture(Containers("d10.mxf"), options);
}

TEST(MxfTest, D10PicturesAreReadInsideTheirDisplayWindow) {
  // The last picture by default, the first with one picture asked: each within its display
  // window (576 of the 608 lines, from line 32, in 4:2:2 planes), against the picture it was
  // made from.
  for (const int32_t pictures : {30, 1}) {
    const framelift_test::TakenPicture planes = TakePlanes(pictures);
    ASSERT_EQ(planes.status, FRAMELIFT_MEDIA_OK) << planes.image.message;
    EXPECT_STREQ(planes.image.container, "MXF");
    EXPECT_STREQ(planes.image.picture_types, pictures == 1 ? "I" : "II");
    EXPECT_EQ(planes.image.coded_width, 720);
    EXPECT_EQ(planes.image.coded_height, 608);
    ASSERT_EQ(planes.image.width, 720);
    ASSERT_EQ(planes.image.height, 576);
    EXPECT_EQ(planes.image.chroma_width, 360);
    EXPECT_EQ(planes.image.chroma_height, 576);
    // 4:3 over the 720x576 shown, as players show D-10 (over all 608 lines it would be 811 wide).
    EXPECT_EQ(planes.image.display_width, 768);
    EXPECT_EQ(planes.image.display_height, 576);
    const bool negated = pictures == 1;
    EXPECT_GE(framelift_test::Psnr(planes.Luma().data(), SourceLuma(negated).data(), kLuma), 45.0) << pictures;
    EXPECT_LT(framelift_test::Psnr(planes.Luma().data(), SourceLuma(!negated).data(), kLuma), 15.0) << pictures;
  }
}

TEST(MxfTest, TheToolShowsTheD10PictureWithoutItsBlanking) {
  const std::string dir = MakeTempDir();
  ToolRun run = RunTool({Containers("d10.mxf"), "--no-display-aspect", "-o", dir + "/d10.ppm"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const Bytes ppm = ReadFile(dir + "/d10.ppm");
  const std::string header = "P6\n720 576\n255\n";
  ASSERT_GT(ppm.size(), header.size());
  EXPECT_EQ(std::string(ppm.begin(), ppm.begin() + static_cast<ptrdiff_t>(header.size())), header);
  ASSERT_EQ(ppm.size(), header.size() + kLuma * 3);
  // The top row is the picture's (its first sample is no white blanking line).
  EXPECT_LT(ppm[header.size()] + ppm[header.size() + 1] + ppm[header.size() + 2], 3 * 200);
  run = RunTool({"--info", Containers("d10.mxf")});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("  size: 720x608\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("  display aspect size: 768x576\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("  pictures decoded: 2 (II)\n"), std::string::npos) << run.out;
  run = RunTool({"--info", "--seek", "50%", Containers("d10.mxf")});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("  pictures decoded: 1 (I)\n"), std::string::npos) << run.out;
}

TEST(MxfTest, DisplayWindowFromTheDescriptor) {
  struct Case {
    const char* name;
    MxfPictureSizes sizes;
    uint32_t width, height;
    DisplayWindow want;  // Whole() when no window applies
  } cases[] = {
      {"D-10 625, field heights", {true, 304, 720, 288, 0, 16, 1}, 720, 608, {0, 32, 720, 576}},
      {"D-10 525, field heights", {true, 256, 720, 243, 0, 13, 1}, 720, 512, {0, 26, 720, 486}},
      {"odd offset of a frame", {true, 576, 720, 574, 0, 1, 0}, 720, 576, {}},  // chroma would split
      {"fields, no stored height", {true, 0, 720, 288, 0, 16, 3}, 720, 608, {0, 32, 720, 576}},
      {"full frame with an offset", {true, 608, 720, 576, 0, 32, 0}, 720, 608, {0, 32, 720, 576}},
      {"1080 fields stored in 544", {true, 544, 1920, 540, 0, 0, 1}, 1920, 1080, {}},  // the whole picture
      {"window beyond the picture", {true, 304, 720, 300, 0, 16, 1}, 720, 608, {}},
      {"stored height of another picture", {true, 480, 720, 288, 0, 16, 1}, 720, 608, {}},
      {"no display size", {true, 304, 0, 0, 0, 0, 1}, 720, 608, {}},
      {"no descriptor", {}, 720, 608, {}},
  };
  for (const Case& c : cases) {
    const DisplayWindow got = MxfDisplayWindow(c.sizes, c.width, c.height);
    EXPECT_EQ(got.Whole(), c.want.Whole()) << c.name;
    if (!c.want.Whole()) {
      EXPECT_EQ(got.x, c.want.x) << c.name;
      EXPECT_EQ(got.y, c.want.y) << c.name;
      EXPECT_EQ(got.width, c.want.width) << c.name;
      EXPECT_EQ(got.height, c.want.height) << c.name;
    }
  }
  // The local set's tags (2-byte tag, 2-byte length), with an unknown one and a cut last one.
  const Bytes set = {0x32, 0x02, 0, 4, 0, 0, 0x01, 0x30,  0x32, 0x08, 0, 4, 0, 0, 0x01, 0x20,
                     0x32, 0x09, 0, 4, 0, 0, 0x02, 0xD0,  0x99, 0x99, 0, 1, 7,
                     0x32, 0x0B, 0, 4, 0, 0, 0, 0x10,     0x32, 0x0C, 0, 1, 1,  0x32, 0x0A, 0, 4, 0};
  const MxfPictureSizes sizes = ReadPictureSizes(set.data(), set.size());
  EXPECT_EQ(sizes.storedHeight, 304u);
  EXPECT_EQ(sizes.displayHeight, 288u);
  EXPECT_EQ(sizes.displayWidth, 720u);
  EXPECT_EQ(sizes.displayY, 16u);
  EXPECT_EQ(sizes.frameLayout, 1);
  EXPECT_EQ(sizes.displayX, 0u);
}

}  // namespace
}  // namespace framelift::media
