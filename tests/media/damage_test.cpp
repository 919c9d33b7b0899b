// Damage-aware picture choice: how a loss reaches pictures through their references, and the
// pictures chosen from the fixtures of scripts/make-damage-fixtures.sh (a transport stream with 1 %
// of its video packets lost, a stream cut inside a picture), each checked against ffmpeg's picture
// of the clean stream; a stream without an intact picture gives the least damaged one with a
// warning, through the media call and the tool.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "cli_test_support.h"
#include "framelift_media.h"
#include "media/damage.h"
#include "media/seek_start.h"
#include "media/stream_search.h"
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

// The same pictures through another decoder: only the rounding of the inverse DCT differs.
constexpr double kPsnrFloor = 40.0;

std::string Damage(const std::string& name) { return std::string(FRAMELIFT_TEST_DATA_DIR) + "/damage/" + name; }

// A stream of frame pictures of the given types ('I', 'P', 'B'), each a picture header and one
// slice of 20 bytes, after a sequence header; `at[i]` is the offset of picture i.
struct Synthetic {
  Bytes bytes;
  std::vector<uint64_t> at;
};

Synthetic Pictures(const std::string& types) {
  Synthetic s;
  s.bytes = {0, 0, 1, 0xB3, 0x0B, 0x00, 0x90, 0x13, 0xFF, 0xFF, 0xE0, 0x18};
  for (const char type : types) {
    s.at.push_back(s.bytes.size());
    const uint8_t code = type == 'I' ? 1 : type == 'P' ? 2 : 3;
    s.bytes.insert(s.bytes.end(), {0, 0, 1, 0x00, 0x00, static_cast<uint8_t>(code << 3), 0xFF, 0xF8});
    s.bytes.insert(s.bytes.end(), {0, 0, 1, 0x01});
    s.bytes.insert(s.bytes.end(), 20, 0x55);
  }
  return s;
}

TEST(DamageTest, ALossReachesThePicturesPredictedFromIt) {
  //                      0123456789
  const Synthetic s = Pictures("IPBBPBBIBBP");
  const auto inside = [&](int picture) { return ByteRange{s.at[picture] + 12, s.at[picture] + 14}; };
  const auto before = [&](int picture) { return ByteRange{s.at[picture], s.at[picture]}; };  // lost between
  struct Case {
    const char* what;
    DamageList damage;
    size_t pictures;       // the stream's first pictures judged
    PictureDamage last;    // the damage of the last of them
    int lastIntact;        // the picture after which LastIntactCut cuts (-1: none)
  } cases[] = {
      {"no loss", {}, 11, PictureDamage::kIntact, 10},
      {"a loss in the I frame reaches its P frames", {inside(0)}, 5, PictureDamage::kReferences, -1},
      {"...and the B frames between them", {inside(0)}, 6, PictureDamage::kReferences, -1},
      {"the next I frame is intact", {inside(0)}, 8, PictureDamage::kIntact, 7},
      {"the B frames after it predict from the damaged P frame", {inside(0)}, 9, PictureDamage::kReferences, 7},
      {"the P frame after them is intact", {inside(0)}, 11, PictureDamage::kIntact, 10},
      {"a loss in a B frame is its own", {inside(2)}, 3, PictureDamage::kOwnBytes, 1},
      {"and reaches no other frame", {inside(2)}, 5, PictureDamage::kIntact, 4},
      {"bytes lost between frames (perhaps a P frame) reach the P frame after", {before(4)}, 5,
       PictureDamage::kReferences, 3},
      {"but not the I frame after", {before(7)}, 8, PictureDamage::kIntact, 7},
      {"whose B frames predict from before the loss", {before(7)}, 9, PictureDamage::kReferences, 7},
      {"a loss at the end of the stream", {{s.bytes.size() - 1, s.bytes.size()}}, 11, PictureDamage::kOwnBytes, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const size_t size = c.pictures < s.at.size() ? s.at[c.pictures] : s.bytes.size();
    EXPECT_EQ(LastPictureDamage(s.bytes.data(), size, c.damage), c.last);
    const size_t intactEnd = c.lastIntact < 0 ? 0
                             : static_cast<size_t>(c.lastIntact) + 1 < s.at.size() ? s.at[c.lastIntact + 1]
                                                                                    : s.bytes.size();
    EXPECT_EQ(LastIntactCut(s.bytes.data(), size, c.damage), intactEnd);
  }
}

TEST(DamageTest, SeekStartMapsTheBytesItKeepsToTheInput) {
  // Two pictures before the sequence header are dropped, then the headers, the I picture and
  // those after it are kept: damage in the input lands on the same bytes of the output.
  const Synthetic tail = Pictures("IPB");
  Bytes input = {0, 0, 1, 0, 0, 0x10, 0xFF, 0xF8, 0, 0, 1, 1, 9, 9, 9, 9};
  const uint64_t shift = input.size();
  input.insert(input.end(), tail.bytes.begin(), tail.bytes.end());
  SeekStart start;
  Bytes out;
  start.Push(input.data(), 7, out);
  start.Push(input.data() + 7, input.size() - 7, out);
  start.Finish(out);
  ASSERT_EQ(out, tail.bytes);
  DamageList mapped;
  start.Map().Translate({{shift + tail.at[1] + 3, shift + tail.at[1] + 5}, {2, 3}, {shift + tail.at[2], shift + tail.at[2]}},
                        out.size(), mapped);
  EXPECT_EQ(mapped, (DamageList{{tail.at[1] + 3, tail.at[1] + 5}, {tail.at[2], tail.at[2]}}));
}

TEST(DamageTest, TheSearchGoesOnToTheNextIntactIntraFrame) {
  // The first three pictures end with a P frame predicted from a damaged I frame: the stream
  // handed on is the next I frame alone, after the stream's one sequence header (not repeated).
  const Synthetic s = Pictures("IPPIPPI");
  const Bytes sequence(s.bytes.begin(), s.bytes.begin() + static_cast<std::ptrdiff_t>(s.at[0]));
  Bytes expected = sequence;
  expected.insert(expected.end(), s.bytes.begin() + static_cast<std::ptrdiff_t>(s.at[3]),
                  s.bytes.begin() + static_cast<std::ptrdiff_t>(s.at[4]));
  for (const size_t chunk : {size_t{7}, s.bytes.size()}) {
    SCOPED_TRACE(chunk);
    StreamSearch search(3, false, 0);
    const DamageList damage = {{s.at[0] + 12, s.at[0] + 14}};
    Bytes stream;
    for (size_t at = 0; at < s.bytes.size() && !search.Found(); at += chunk)
      search.Push(s.bytes.data() + at, std::min(chunk, s.bytes.size() - at), damage, at, stream);
    search.Finish(damage, s.bytes.size(), stream);
    EXPECT_EQ(stream, expected);
    EXPECT_EQ(search.Damage().last, PictureDamage::kIntact);
  }
  // Every I frame damaged: the first stream's pictures up to its last intact one are none, so
  // the least damaged stream is handed on, reported damaged.
  StreamSearch search(3, false, 0);
  const DamageList damage = {{s.at[0] + 12, s.at[0] + 14}, {s.at[3] + 12, s.at[3] + 14}, {s.at[6] + 12, s.at[6] + 14}};
  Bytes stream;
  search.Push(s.bytes.data(), s.bytes.size(), damage, 0, stream);
  search.Finish(damage, s.bytes.size(), stream);
  EXPECT_EQ(search.Damage().last, PictureDamage::kReferences);
  EXPECT_EQ(stream, Bytes(s.bytes.begin(), s.bytes.begin() + static_cast<std::ptrdiff_t>(s.at[3])));
}

// A damaged I frame followed by P frames only (one intra frame, then none): no later stream is
// ever cut, yet the search ends once a quarter of the input has been read after the first stream,
// not at the end of the input.
TEST(DamageTest, TheSearchBudgetHoldsWhenNoIntraFrameFollows) {
  const Synthetic s = Pictures("IPP" + std::string(200, 'P'));
  const DamageList damage = {{s.at[0] + 12, s.at[0] + 14}};
  const uint64_t size = s.bytes.size();
  StreamSearch search(3, false, size);
  Bytes stream;
  uint64_t read = 0;
  for (size_t chunk = 7; read < size && !search.Found(); read += chunk) {
    chunk = std::min<size_t>(chunk, size - read);
    search.Push(s.bytes.data() + read, chunk, damage, read + chunk, stream);
  }
  EXPECT_TRUE(search.Found());
  EXPECT_LE(read, s.at[3] + size / kSearchShare + 7 + 28);  // the first stream, the budget, a chunk and a unit
  EXPECT_EQ(stream, Bytes(s.bytes.begin(), s.bytes.begin() + static_cast<std::ptrdiff_t>(s.at[3])));
  EXPECT_EQ(search.Damage().last, PictureDamage::kReferences);
}

// A read for headers and time codes only (a seek's bit rate and time codes) asks for no intact
// picture: the first stream is handed on at its cut, damaged, and nothing after it is read.
TEST(DamageTest, AReadForTimeCodesDoesNotSearch) {
  const Synthetic s = Pictures("IPPIPPIPP");
  const DamageList damage = {{s.at[0] + 12, s.at[0] + 14}};
  StreamSearch search(3, false, s.bytes.size(), false);
  Bytes stream;
  size_t read = 0;
  for (const size_t chunk = 7; read < s.bytes.size() && !search.Found(); read += chunk)
    search.Push(s.bytes.data() + read, std::min(chunk, s.bytes.size() - read), damage, read, stream);
  EXPECT_TRUE(search.Found());
  EXPECT_LT(read, s.at[4] + 7 + 28);  // the first stream's cut at the next picture, a chunk and a unit
  EXPECT_EQ(stream, Bytes(s.bytes.begin(), s.bytes.begin() + static_cast<std::ptrdiff_t>(s.at[3])));
  EXPECT_EQ(search.Damage().last, PictureDamage::kReferences);
}

// The same from a pipe, whose size is not known: the search ends within kSearchUnknownSizeInput
// bytes read after the first stream, not at the end of the input.
TEST(DamageTest, TheSearchBudgetHoldsForAnInputOfUnknownSize) {
  const Synthetic s = Pictures("IPP" + std::string(2048, 'P'));
  const DamageList damage = {{s.at[0] + 12, s.at[0] + 14}};
  StreamSearch search(3, false, 0);
  Bytes stream;
  search.Push(s.bytes.data(), s.bytes.size(), damage, s.bytes.size(), stream);
  // Then P frames without end, in pieces of whole pictures.
  const Bytes more(s.bytes.begin() + static_cast<std::ptrdiff_t>(s.at[3]), s.bytes.end());
  uint64_t read = s.bytes.size();
  while (!search.Found() && read < 4 * kSearchUnknownSizeInput) {
    read += more.size();
    search.Push(more.data(), more.size(), damage, read, stream);
  }
  EXPECT_TRUE(search.Found());
  EXPECT_LE(read, s.bytes.size() + kSearchUnknownSizeInput + more.size());
  EXPECT_EQ(stream, Bytes(s.bytes.begin(), s.bytes.begin() + static_cast<std::ptrdiff_t>(s.at[3])));
}

framelift_test::TakenPicture Take(const std::string& path, int32_t seekKind = FRAMELIFT_SEEK_NONE,
                                  double seekValue = 0) {
  FrameliftMediaOptions options;
  FrameliftMediaDefaults(&options, sizeof options);
  options.pixel_format = FRAMELIFT_PIXELS_YUV_PLANES;
  options.seek_kind = seekKind;
  options.seek_value = seekValue;
  return framelift_test::TakePicture(path, options);
}

// The luma of picture `index` of a reference file of 4:2:0 pictures of `width` x `height`.
Bytes ReferenceLuma(const std::string& name, int index, size_t width, size_t height) {
  Bytes all;
  EXPECT_TRUE(framelift_test::ReadFile(Damage(name), all));
  const size_t frame = width * height * 3 / 2;
  if (all.size() < (index + 1) * frame) return Bytes();
  return Bytes(all.begin() + static_cast<std::ptrdiff_t>(index * frame),
               all.begin() + static_cast<std::ptrdiff_t>(index * frame + width * height));
}

double Psnr(const Bytes& a, const Bytes& b) {
  return a.size() != b.size() || a.empty() ? 0 : framelift_test::Psnr(a.data(), b.data(), a.size());
}

TEST(DamageTest, LostPacketsGiveTheNextIntactIntraFrame) {
  // loss.ts: 37 of its video packets lost. The last of the first 30 pictures is damaged (the
  // library's own choice from these bytes shows 19.5 dB at best against any clean picture); the
  // next intact I frame is display number 33. From 10 % on, the thirtieth picture is damaged too:
  // the next intact I frame is 48. loss.ref.yuv.gz holds ffmpeg's pictures 33, 48 and 72.
  struct Case {
    int32_t seekKind;
    double seekValue;
    int shown;  // index in loss.ref.yuv.gz
  } cases[] = {{FRAMELIFT_SEEK_NONE, 0, 0}, {FRAMELIFT_SEEK_PERCENT, 10, 1}, {FRAMELIFT_SEEK_PERCENT, 90, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE("seek " + std::to_string(c.seekValue));
    const framelift_test::TakenPicture picture = Take(Damage("loss.ts"), c.seekKind, c.seekValue);
    ASSERT_EQ(picture.status, FRAMELIFT_MEDIA_OK) << picture.image.message;
    EXPECT_STREQ(picture.image.picture_types, "I");
    for (int i = 0; i < 3; ++i) {
      const double psnr = Psnr(picture.Luma(), ReferenceLuma("loss.ref.yuv.gz", i, 352, 288));
      if (i == c.shown) {
        EXPECT_GE(psnr, kPsnrFloor);
      } else {
        EXPECT_LT(psnr, 30.0) << "like picture " << i;
      }
    }
  }
}

TEST(DamageTest, APictureCutShortGivesWayToTheOneBefore) {
  // cut.m2v: clip.m2v up to the middle of its tenth picture, whose macroblocks are not all
  // decoded. Its ninth (display number 7) is shown, as the stream cut before the tenth gives it,
  // with no warning.
  const framelift_test::TakenPicture picture = Take(Damage("cut.m2v"));
  ASSERT_EQ(picture.status, FRAMELIFT_MEDIA_OK) << picture.image.message;
  EXPECT_STREQ(picture.image.picture_types, "IPBBIBBPB");
  EXPECT_GE(Psnr(picture.Luma(), ReferenceLuma("cut.ref.yuv.gz", 0, 176, 144)), kPsnrFloor);
  const std::string dir = MakeTempDir();
  const ToolRun cut = RunTool({Damage("cut.m2v"), "--yuv", dir + "/cut.yuv"});
  ASSERT_EQ(cut.exitCode, 0) << cut.err;
  EXPECT_EQ(cut.err, "");
  ASSERT_EQ(RunTool({"--pictures", "9", Containers("clip.m2v"), "--yuv", dir + "/nine.yuv"}).exitCode, 0);
  EXPECT_EQ(ReadFile(dir + "/cut.yuv"), ReadFile(dir + "/nine.yuv"));
  // clip.ts cut inside a packet of its tenth picture: the transport stream reports the loss at
  // the end, and the same picture 9 is shown.
  const Bytes ts = ReadFile(Containers("clip.ts"));
  framelift_cli_test::WriteFile(dir + "/cut.ts", Bytes(ts.begin(), ts.begin() + static_cast<std::ptrdiff_t>(ts.size() * 2 / 3 + 77)));
  const ToolRun cutTs = RunTool({dir + "/cut.ts", "--yuv", dir + "/cut_ts.yuv"});
  ASSERT_EQ(cutTs.exitCode, 0) << cutTs.err;
  EXPECT_EQ(cutTs.err, "");
  EXPECT_EQ(ReadFile(dir + "/cut_ts.yuv"), ReadFile(dir + "/nine.yuv"));
}

TEST(DamageTest, WithoutAnIntactPictureTheLeastDamagedComesWithAWarning) {
  // clip.ts with the second video packet of every PES packet lost: no picture is intact. The
  // tool writes the picture, warns on standard error and exits 0.
  const Bytes ts = ReadFile(Containers("clip.ts"));
  Bytes lossy;
  int sinceStart = 0;
  for (size_t at = 0; at + 188 <= ts.size(); at += 188) {
    const bool video = ((ts[at + 1] & 0x1F) << 8 | ts[at + 2]) == 0x100;
    if (video) sinceStart = (ts[at + 1] & 0x40) != 0 ? 0 : sinceStart + 1;
    if (video && sinceStart == 1) continue;
    lossy.insert(lossy.end(), ts.begin() + static_cast<std::ptrdiff_t>(at), ts.begin() + static_cast<std::ptrdiff_t>(at + 188));
  }
  const std::string dir = MakeTempDir();
  const std::string path = dir + "/lossy.ts";
  framelift_cli_test::WriteFile(path, lossy);
  const framelift_test::TakenPicture picture = Take(path);
  EXPECT_EQ(picture.status, FRAMELIFT_MEDIA_DAMAGED);
  EXPECT_EQ(picture.Luma().size(), size_t{176} * 144);
  EXPECT_NE(std::string(picture.image.message).find("damaged"), std::string::npos) << picture.image.message;
  EXPECT_STREQ(FrameliftMediaStatusText(FRAMELIFT_MEDIA_DAMAGED), "a damaged picture (no intact one was found)");
  const ToolRun run = RunTool({path, "-o", dir + "/out.png"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_NE(run.err.find("framelift: warning: " + path + ": a damaged picture"), std::string::npos) << run.err;
  EXPECT_FALSE(ReadFile(dir + "/out.png").empty());
  const ToolRun info = RunTool({path, "--info"});
  EXPECT_EQ(info.exitCode, 0);
  EXPECT_NE(info.out.find("result: picture, with a warning: a damaged picture"), std::string::npos) << info.out;
}

}  // namespace
}  // namespace framelift::media
