// Files that do not begin with a sequence header (scripts/make-cut-fixtures.sh): the stream starts
// at the first sequence header, without the pictures that predict from before it, from the start
// and at a seek, through the media call and through the tool; each picture chosen is checked
// against ffmpeg's picture of the whole stream.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <zlib.h>

#include "cli_test_support.h"
#include "framelift_media.h"
#include "support/media_pixels.h"
#include "support/test_files.h"

namespace framelift::media {
namespace {

using Bytes = std::vector<uint8_t>;
using framelift_cli_test::MakeTempDir;
using framelift_cli_test::ReadFile;
using framelift_cli_test::RunTool;
using framelift_cli_test::ToolRun;

constexpr int kWidth = 176;
constexpr int kHeight = 144;
constexpr size_t kFrameSize = kWidth * kHeight * 3 / 2;
// clip.ref.yuv.gz holds the pictures of these display numbers, in this order.
constexpr int kReferencePictures[] = {6, 9, 10, 11};
// The same stream through another decoder: only the rounding of the inverse DCT differs.
constexpr double kPsnrFloor = 40.0;

std::string Cut(const std::string& name) { return std::string(FRAMELIFT_TEST_DATA_DIR) + "/cuts/" + name; }

Bytes Reference(int displayNumber) {
  gzFile file = gzopen(Cut("clip.ref.yuv.gz").c_str(), "rb");
  EXPECT_NE(file, nullptr);
  Bytes all(kFrameSize * 4);
  const int got = file != nullptr ? gzread(file, all.data(), static_cast<unsigned>(all.size())) : 0;
  if (file != nullptr) gzclose(file);
  EXPECT_EQ(got, static_cast<int>(all.size()));
  for (size_t i = 0; i < 4; ++i)
    if (kReferencePictures[i] == displayNumber)
      return Bytes(all.begin() + static_cast<std::ptrdiff_t>(i * kFrameSize),
                   all.begin() + static_cast<std::ptrdiff_t>((i + 1) * kFrameSize));
  ADD_FAILURE() << "no reference picture " << displayNumber;
  return Bytes(kFrameSize);
}

double Psnr(const Bytes& a, const Bytes& b) {
  return a.size() != b.size() || a.empty() ? 0 : framelift_test::Psnr(a.data(), b.data(), a.size());
}

framelift_test::TakenPicture Take(const std::string& path, int pictures, int32_t seekKind = FRAMELIFT_SEEK_NONE,
                                  double seekValue = 0) {
  FrameliftMediaOptions options;
  FrameliftMediaDefaults(&options, sizeof options);
  options.pictures = pictures;
  options.pixel_format = FRAMELIFT_PIXELS_YUV_PLANES;
  options.seek_kind = seekKind;
  options.seek_value = seekValue;
  return framelift_test::TakePicture(path, options);
}

struct CutCase {
  const char* file;
  const char* what;
  int pictures;
  const char* types;  // the pictures given to the decoder
  int shown;          // display number in the whole stream of the picture given back
};

// clip.m2v: closed group I0 P3 B1 B2; open group I6 B4 B5 P9 B7 B8; open group I11 B10.
const CutCase kCases[] = {
    {"es_mid_picture.m2v", "cut inside the first I picture: the second group, its B pictures left out", 30,
     "IPBBIB", 10},
    {"es_mid_picture.m2v", "its first picture is the I picture", 1, "I", 6},
    {"es_mid_picture.m2v", "then the P picture, not the B pictures before it", 2, "IP", 9},
    {"es_one_picture.m2v", "a B picture before the sequence header, and one after the I picture", 30, "I", 11},
    {"ts_mid_packet.ts", "mid-packet, before a PAT, with audio", 30, "IPBBIB", 10},
    {"ts_mid_packet.ts", "its first picture", 1, "I", 6},
    {"vob_mid_pack.vob", "a DVD program stream cut mid-pack", 30, "IPBBIB", 10},
    {"vob_mid_pack.vob", "its second picture", 2, "IP", 9},
    {"mpg_second_half.mpg", "the second half of a split program stream", 30, "I", 11},
};

TEST(CutStartTest, StartsAtTheFirstSequenceHeaderWithoutPicturesOfWhatIsNotThere) {
  for (const CutCase& c : kCases) {
    SCOPED_TRACE(std::string(c.file) + ", " + std::to_string(c.pictures) + " pictures: " + c.what);
    const framelift_test::TakenPicture planes = Take(Cut(c.file), c.pictures);
    ASSERT_EQ(planes.status, FRAMELIFT_MEDIA_OK) << planes.image.message;
    EXPECT_STREQ(planes.image.picture_types, c.types);
    EXPECT_EQ(planes.image.start_offset, 0u);
    ASSERT_EQ(planes.pixels.size(), kFrameSize);
    EXPECT_GE(Psnr(planes.pixels, Reference(c.shown)), kPsnrFloor);

    // The tool gives the same picture.
    const std::string yuv = MakeTempDir() + "/out.yuv";
    const ToolRun run = RunTool({"--pictures", std::to_string(c.pictures), Cut(c.file), "--yuv", yuv});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(ReadFile(yuv), planes.pixels);
  }
}

TEST(CutStartTest, SeeksInACutFileGivePictures) {
  // At 0 seconds and 0 % the stream starts where it starts without a seek. The group time codes
  // (frames 4 and 10, 12 pictures in all) put 0.1 s at 36 % of the file: the last group. Past the
  // end (3 s) the back-off finds the last group too.
  struct SeekCase {
    int32_t kind;
    double value;
    const char* types;
  } seeks[] = {
      {FRAMELIFT_SEEK_SECONDS, 0, "IPBBIB"},
      {FRAMELIFT_SEEK_PERCENT, 0, "IPBBIB"},
      {FRAMELIFT_SEEK_SECONDS, 0.1, "I"},
      {FRAMELIFT_SEEK_SECONDS, 3, "I"},
  };
  for (const char* file : {"es_mid_picture.m2v", "ts_mid_packet.ts", "vob_mid_pack.vob"}) {
    for (const SeekCase& s : seeks) {
      SCOPED_TRACE(std::string(file) + " at " + std::to_string(s.value) + (s.kind == FRAMELIFT_SEEK_PERCENT ? " %" : " s"));
      const framelift_test::TakenPicture planes = Take(Cut(file), 30, s.kind, s.value);
      ASSERT_EQ(planes.status, FRAMELIFT_MEDIA_OK) << planes.image.message;
      EXPECT_STREQ(planes.image.picture_types, s.types);
      EXPECT_GE(Psnr(planes.pixels, Reference(std::string(s.types) == "I" ? 11 : 10)), kPsnrFloor);
    }
    const ToolRun run = RunTool({"--info", "--seek", "3", Cut(file)});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("pictures decoded: 1 (I)"), std::string::npos) << run.out;
  }
}

TEST(CutStartTest, AStreamWithoutIntraPicturesOrSequenceHeaderIsRefusedByName) {
  const std::string dir = MakeTempDir();
  // A sequence header and P pictures only: nothing to start from.
  framelift_cli_test::StreamBuilder onlyP;
  onlyP.Sequence(176, 144, 1);
  for (int i = 0; i < 3; ++i) onlyP.StartCode(0x00, {0x00, 0x10, 0xFF, 0xF8}).StartCode(0x01, {0x12, 0x34});
  framelift_cli_test::WriteFile(dir + "/p.m2v", onlyP.Bytes());
  // Pictures without a sequence header (the start of clip.m2v's last group, its header cut off).
  const Bytes clip = ReadFile(framelift_cli_test::Containers("clip.m2v"));
  framelift_cli_test::WriteFile(dir + "/noseq.m2v", Bytes(clip.begin() + 23085, clip.end()));
  const struct {
    std::string path;
    const char* words;
  } cases[] = {
      {dir + "/p.m2v", "no intra picture follows the sequence header"},
      {dir + "/noseq.m2v", "no MPEG-1/MPEG-2 sequence header"},
  };
  for (const auto& c : cases) {
    const framelift_test::TakenPicture planes = Take(c.path, 30);
    EXPECT_EQ(planes.status, FRAMELIFT_MEDIA_NO_PICTURE) << c.path;
    EXPECT_NE(std::string(planes.image.message).find(c.words), std::string::npos) << planes.image.message;
  }
}

}  // namespace
}  // namespace framelift::media
