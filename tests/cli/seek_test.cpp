// --seek: which pictures are kept when a stream is read from the middle, the seek position's
// syntax, and the tool seeking in files and pipes (uniform pictures skipped, past the end).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli_test_support.h"
#include "seek_option.h"
#include "media/seek_position.h"
#include "media/seek_start.h"

namespace framelift_cli {
namespace {

using namespace framelift::media;

using Bytes = std::vector<uint8_t>;
using framelift_cli_test::Containers;
using framelift_cli_test::ReadFile;
using framelift_cli_test::RunTool;
using framelift_cli_test::ToolRun;

// A stream of units written as letters: S sequence header, G/C open/closed group, X group with
// broken_link, I P B frame pictures, i p b first fields and j q c second fields (I, P, B), junk
// bytes as '-'.
Bytes Build(const std::string& units) {
  Bytes b;
  auto code = [&b](uint8_t c, Bytes payload) {
    b.insert(b.end(), {0, 0, 1, c});
    b.insert(b.end(), payload.begin(), payload.end());
  };
  for (const char u : units) {
    uint8_t type = 0;
    uint8_t structure = 3;
    switch (u) {
      case '-': b.insert(b.end(), {0x12, 0x34}); continue;
      case 'S': code(0xB3, {0x16, 0x01, 0x20, 0x13, 0xFF, 0xFF, 0xE0, 0x18}); code(0xB5, {0x14, 0x8A, 0, 1, 0, 0}); continue;
      case 'G': code(0xB8, {0x00, 0x08, 0x00, 0x00}); continue;
      case 'C': code(0xB8, {0x00, 0x08, 0x00, 0x40}); continue;
      case 'X': code(0xB8, {0x00, 0x08, 0x00, 0x60}); continue;
      case 'I': type = 1; break;
      case 'P': type = 2; break;
      case 'B': type = 3; break;
      case 'i': type = 1; structure = 1; break;
      case 'j': type = 1; structure = 2; break;
      case 'p': type = 2; structure = 1; break;
      case 'q': type = 2; structure = 2; break;
      case 'b': type = 3; structure = 1; break;
      case 'c': type = 3; structure = 2; break;
    }
    code(0x00, {0x00, static_cast<uint8_t>(type << 3 | 7), 0xFF, 0xF8});
    code(0xB5, {0x8F, 0xFF, static_cast<uint8_t>(0xF0 | structure), 0x80});
    code(0x01, {static_cast<uint8_t>(u), 0x34, 0x56});  // the slice carries the letter
  }
  return b;
}

// The letters of what SeekStart keeps, fed in chunks of `chunk` bytes.
std::string Kept(const std::string& units, size_t chunk) {
  const Bytes in = Build(units);
  Bytes out;
  SeekStart start;
  for (size_t at = 0; at < in.size(); at += chunk) start.Push(in.data() + at, std::min(chunk, in.size() - at), out);
  start.Finish(out);
  // Decode the letters back: S and groups from their codes, pictures from their slices.
  std::string letters;
  for (size_t i = 0; i + 4 < out.size(); ++i) {
    if (out[i] != 0 || out[i + 1] != 0 || out[i + 2] != 1) continue;
    const uint8_t c = out[i + 3];
    if (c == 0xB3) letters += 'S';
    if (c == 0xB8) letters += (out[i + 7] & 0x20) ? 'X' : (out[i + 7] & 0x40) ? 'C' : 'G';
    if (c == 0x01) letters += static_cast<char>(out[i + 4]);
  }
  return letters;
}

TEST(SeekStartTest, DropsPicturesThatPredictFromBeforeTheCut) {
  struct Case {
    const char* what;
    const char* in;
    const char* kept;
  } cases[] = {
      {"open group: its leading B pictures go", "-BPSGIBBPBBPGIBB", "SGIPBBPGIBB"},
      {"closed group keeps them", "PBSCIBBPBB", "SCIBBPBB"},
      {"broken link drops them", "SXIBBP", "SXIP"},
      {"no group header: as open", "SIBBPBB", "SIPBB"},
      {"pictures before the first I go, and their group", "SGPBBGIBBP", "SGIP"},
      {"an I picture inside a group is not at its start", "SCPBBIBBP", "SIP"},
      {"field pictures: the I frame's second field stays", "SGijbcbcpq", "SGijpq"},
      {"I field then P field", "SCipbcpq", "SCipbcpq"},
      {"nothing before a sequence header", "IBBPGIBB", ""},
      {"a later sequence header is kept", "SGIBBPSGIBB", "SGIPSGIBB"},
  };
  for (const Case& c : cases) {
    for (const size_t chunk : {size_t{1}, size_t{5}, size_t{4096}})
      EXPECT_EQ(Kept(c.in, chunk), c.kept) << c.what << ", chunks of " << chunk;
  }
}

TEST(SeekOptionTest, PositionsAndTheirErrors) {
  SeekPosition position;
  std::string error;
  ASSERT_TRUE(ParseSeekPosition("10%", position, error));
  EXPECT_EQ(position.kind, SeekPosition::Kind::kPercent);
  EXPECT_EQ(position.value, 10);
  ASSERT_TRUE(ParseSeekPosition("90.5", position, error));
  EXPECT_EQ(position.kind, SeekPosition::Kind::kSeconds);
  EXPECT_EQ(position.value, 90.5);
  for (const char* bad : {"", "%", "-1", "101%", "ten", "5s", "nan", "inf", "+3"})
    EXPECT_FALSE(ParseSeekPosition(bad, position, error)) << bad;
  EXPECT_EQ(error, "invalid value '+3' for --seek: give a percentage of the file (10%) or seconds (90)");
}

TEST(SeekOptionTest, BitRateOfTheSequenceHeader) {
  // 6.2.2.1 bit_rate_value 0x1F40 (8000 x 400 bit/s); 0x3FFFF is a variable rate.
  const Bytes header = {0, 0, 1, 0xB3, 0x16, 0x01, 0x20, 0x13, 0x07, 0xD0, 0x20, 0x18};
  EXPECT_EQ(SequenceBitRate(header.data(), header.size()), 3200000u);
  const Bytes variable = {0, 0, 1, 0xB3, 0x16, 0x01, 0x20, 0x13, 0xFF, 0xFF, 0xE0, 0x18};
  EXPECT_EQ(SequenceBitRate(variable.data(), variable.size()), 0u);
  EXPECT_EQ(SequenceBitRate(header.data(), header.size() - 2), 0u);
}

// "pictures decoded: N (TYPES)" and "read from offset" of an --info report.
std::string Types(const std::string& out) {
  const size_t at = out.find("pictures decoded: ");
  if (at == std::string::npos) return "";
  const size_t open = out.find('(', at);
  return out.substr(open + 1, out.find(')', open) - open - 1);
}

TEST(SeekToolTest, SeeksInFilesAndPipes) {
  // long.m2v: 75 pictures, one black second first, open groups of 12 (I B B P ...).
  const std::string file = Containers("long.m2v");
  const ToolRun plain = RunTool({"--info", file});
  ASSERT_EQ(plain.exitCode, 0) << plain.err;
  EXPECT_EQ(plain.out.find("read from offset"), std::string::npos);
  EXPECT_EQ(Types(plain.out).size(), 30u);

  const ToolRun half = RunTool({"--info", "--seek", "50%", file});
  ASSERT_EQ(half.exitCode, 0) << half.err;
  const std::string types = Types(half.out);
  EXPECT_EQ(types.substr(0, 2), "IP") << types;  // the open group's leading B pictures are gone
  EXPECT_NE(half.out.find("read from offset: 38834"), std::string::npos) << half.out;

  // Seconds from the group time codes and the file size: 1.5 s of 3 s.
  const ToolRun time = RunTool({"--info", "--seek", "1.5", file});
  ASSERT_EQ(time.exitCode, 0) << time.err;
  EXPECT_EQ(Types(time.out), Types(half.out));

  // Past the end: the last position that gives a picture.
  for (const char* end : {"100%", "99.9%", "3600"}) {
    const ToolRun last = RunTool({"--info", "--seek", end, file});
    EXPECT_EQ(last.exitCode, 0) << end << ": " << last.err;
    EXPECT_EQ(Types(last.out)[0], 'I') << end;
  }

  // The first five pictures are black: a later position is taken.
  const ToolRun black = RunTool({"--info", "--pictures", "5", "--seek", "0%", file});
  ASSERT_EQ(black.exitCode, 0) << black.err;
  EXPECT_NE(black.out.find("read from offset: 3883"), std::string::npos) << black.out;

  // A pipe is read forward: the same pictures as the file.
  const ToolRun pipe = RunTool({"--info", "--pictures", "5", "--seek", "0%", "-"}, file);
  ASSERT_EQ(pipe.exitCode, 0) << pipe.err;
  EXPECT_EQ(Types(pipe.out), Types(black.out));

  // A picture file at a seek is the picture of the stream cut there.
  const std::string dir = framelift_cli_test::MakeTempDir();
  ASSERT_EQ(RunTool({"--seek", "50%", file, "--yuv", dir + "/seek.yuv"}).exitCode, 0);
  const std::vector<uint8_t> all = ReadFile(file);
  framelift_cli_test::WriteFile(dir + "/tail.m2v", Bytes(all.begin() + 38834, all.end()));
  ASSERT_EQ(RunTool({"--seek", "0.01%", dir + "/tail.m2v", "--yuv", dir + "/tail.yuv"}).exitCode, 0);
  EXPECT_EQ(ReadFile(dir + "/seek.yuv"), ReadFile(dir + "/tail.yuv"));
}

// A number after `label` in an --info report; 0 without one.
uint64_t Field(const std::string& out, const std::string& label) {
  const size_t at = out.find(label);
  return at == std::string::npos ? 0 : std::stoull(out.substr(at + label.size()));
}

TEST(SeekToolTest, ABackOffReadsTheFileOnce) {
  // One I picture, then 480 P pictures (the corpus IPPP stream's P pictures over and over): 2.9 MB
  // where every position after the start gives no intra picture, so each seek backs off to it.
  const Bytes ippp = ReadFile(framelift_cli_test::Corpus("m1_sif_ippp.m1v"));
  Bytes stream(ippp.begin(), ippp.begin() + 12733);  // sequence header, group, I picture
  for (int i = 0; i < 40; ++i) stream.insert(stream.end(), ippp.begin() + 12733, ippp.end());
  const std::string dir = framelift_cli_test::MakeTempDir();
  framelift_cli_test::WriteFile(dir + "/ippp.m1v", stream);
  struct Case {
    std::string path;
    std::vector<std::string> args;
    const char* types;  // the first letters of the pictures decoded
  } cases[] = {
      {dir + "/ippp.m1v", {"--thumbnail", "64"}, "I"},
      {dir + "/ippp.m1v", {"--seek", "10%"}, "IPPPP"},
      {dir + "/ippp.m1v", {"--seek", "100%"}, "IPPPP"},
      {dir + "/ippp.m1v", {"--seek", "3600"}, "IPPPP"},
      {Containers("long.m2v"), {"--seek", "99.9%"}, "I"},
      {Containers("long.m2v"), {"--seek", "3600"}, "I"},
      {Containers("clip.ts"), {"--thumbnail", "64", "--seek", "100%"}, "I"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"--info"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.push_back(c.path);
    args.insert(args.end(), {"-o", dir + "/out.png"});
    const ToolRun run = RunTool(args);
    SCOPED_TRACE(c.path + " " + c.args[0] + " " + c.args[1]);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(Types(run.out).substr(0, std::string(c.types).size()), c.types);
    EXPECT_LE(Field(run.out, "bytes read: "), ReadFile(c.path).size()) << run.out;
  }
}

// Copies of long.m2v (75 pictures, 3 s) with the group time codes rewritten: continuous over the
// copies, restarting from 0 at copy `restartAt` (a concatenated recording).
Bytes Retimed(int copies, int restartAt) {
  const Bytes one = ReadFile(Containers("long.m2v"));
  Bytes all;
  for (int copy = 0; copy < copies; ++copy) {
    const size_t start = all.size();
    all.insert(all.end(), one.begin(), one.end());
    const int base = (copy >= restartAt ? copy - restartAt : copy) * 75;
    int pictures = 0;
    for (size_t i = start; i + 8 < all.size(); ++i) {
      if (all[i] != 0 || all[i + 1] != 0 || all[i + 2] != 1) continue;
      if (all[i + 3] == 0x00) ++pictures;
      if (all[i + 3] != 0xB8) continue;
      // 6.2.2.6: drop_frame_flag, hours (5), minutes (6), marker, seconds (6), pictures (6), closed, broken.
      const int frame = base + pictures;
      const int seconds = frame / 25 % 60;
      const int minutes = frame / 25 / 60;
      const uint32_t code = uint32_t(minutes) << 20 | 1u << 19 | uint32_t(seconds) << 13 | uint32_t(frame % 25) << 7;
      const uint8_t flags = all[i + 7] & 0x60;
      all[i + 4] = static_cast<uint8_t>(code >> 24);
      all[i + 5] = static_cast<uint8_t>(code >> 16);
      all[i + 6] = static_cast<uint8_t>(code >> 8);
      all[i + 7] = static_cast<uint8_t>((code & 0x80) | flags);
    }
  }
  return all;
}

TEST(SeekToolTest, TimeCodesAreTrustedOnlyWhileTheyIncrease) {
  // 56 copies: 168 s, 4.3 MB. Half the time is half the file whether the time codes run on or
  // restart at the middle (where the first and last time codes alone would put 84 s at the end):
  // the middle's time code is not where the size puts it, the last 2 MiB give the rate. And when
  // the restart lies in those last bytes, the time is counted reading forward.
  const std::string dir = framelift_cli_test::MakeTempDir();
  for (const int restartAt : {56, 28, 40}) {
    const Bytes file = Retimed(56, restartAt);
    const std::string path = dir + "/retimed.m2v";
    framelift_cli_test::WriteFile(path, file);
    SCOPED_TRACE("restart at copy " + std::to_string(restartAt));
    const ToolRun run = RunTool({"--info", "--seek", "84", path});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const uint64_t offset = Field(run.out, "read from offset: ");
    EXPECT_GT(offset, file.size() * 4 / 10) << run.out;
    EXPECT_LT(offset, file.size() * 6 / 10) << run.out;
    EXPECT_LE(Field(run.out, "bytes read: "), file.size()) << run.out;
  }
}

TEST(SeekToolTest, WithoutARateTheTimeIsCountedReadingForward) {
  // long.m2v twice: its time codes restart and its header rate is the variable-rate mark. 3 s is
  // the second copy's start, whose black second makes the later positions tried follow it.
  const Bytes one = ReadFile(Containers("long.m2v"));
  Bytes two = one;
  two.insert(two.end(), one.begin(), one.end());
  const std::string path = framelift_cli_test::MakeTempDir() + "/twice.m2v";
  framelift_cli_test::WriteFile(path, two);
  const ToolRun run = RunTool({"--info", "--pictures", "5", "--seek", "3", path});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_GT(Field(run.out, "read from offset: "), one.size()) << run.out;
  EXPECT_LE(Field(run.out, "bytes read: "), two.size()) << run.out;
}

TEST(SeekToolTest, ASeekByTimeInAPipeCountsTheTimeReadingForward) {
  // long.m2v: the group of time code 1 s starts at byte 3426 (after the black second).
  const std::string file = Containers("long.m2v");
  const std::string dir = framelift_cli_test::MakeTempDir();
  const ToolRun pipe = framelift_cli_test::RunToolFromPipe({"--info", "--seek", "1", "-", "--yuv", dir + "/pipe.yuv"}, file);
  ASSERT_EQ(pipe.exitCode, 0) << pipe.err;
  const std::vector<uint8_t> all = ReadFile(file);
  framelift_cli_test::WriteFile(dir + "/tail.m2v", Bytes(all.begin() + 3426, all.end()));
  const ToolRun tail = RunTool({"--info", dir + "/tail.m2v", "--yuv", dir + "/tail.yuv"});
  ASSERT_EQ(tail.exitCode, 0) << tail.err;
  EXPECT_EQ(Types(pipe.out), Types(tail.out));
  EXPECT_EQ(ReadFile(dir + "/pipe.yuv"), ReadFile(dir + "/tail.yuv"));
  // Past the end of a pipe: a message, not a picture of something else.
  const ToolRun past = framelift_cli_test::RunToolFromPipe({"--seek", "30", "-", "-o", dir + "/past.png"}, file);
  EXPECT_EQ(past.exitCode, 1);
  EXPECT_NE(past.err.find("the input ended before the seek position"), std::string::npos) << past.err;
}

}  // namespace
}  // namespace framelift_cli
