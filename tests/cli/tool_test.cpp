// The built framelift tool run as a child process: exit codes, error lines and output files for a
// table of command lines, picture sizes, stream cutting, batches with worker processes.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <ostream>
#include <string>

#include "cli_test_support.h"
#include "framelift.h"

namespace framelift_cli_test {
namespace {

// Test names from the cases' descriptions: letters and digits, the rest as underscores.
inline std::string CaseName(const char* what) {
  // GoogleTest accepts letters, digits and underscores in these names and rejects duplicates, so
  // two descriptions must differ in more than punctuation. "H.264 transport stream" becomes
  // H_264_transport_stream.
  std::string name;
  for (const char* p = what; *p != '\0'; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return name;
}

constexpr const char* kSmall = "m1_cif_1pic.m1v";           // MPEG-1, 352 x 288, one picture
constexpr const char* kLong = "m1_cif_ipb_31.m1v";          // 31 pictures: the library alone gives none

// The library's own bitmap of a stream (BITMAPINFOHEADER and rows), through its C call; empty
// when it gives none.
std::vector<uint8_t> LibraryBitmap(const std::vector<uint8_t>& stream) {
  // The buffer opens with the address of a cancel flag and the stream follows it. The length
  // passed to FrameliftEx counts the stream alone, so the buffer is longer by one pointer. The
  // flag stays zero.
  static const int32_t cancelFlag = 0;
  const int32_t* flagAddress = &cancelFlag;
  std::vector<uint8_t> input(sizeof flagAddress + stream.size());
  std::memcpy(input.data(), &flagAddress, sizeof flagAddress);
  std::memcpy(input.data() + sizeof flagAddress, stream.data(), stream.size());
  void* block = FrameliftEx(input.data(), static_cast<uint32_t>(stream.size()), nullptr);
  if (block == nullptr) return {};
  const uint8_t* dib = static_cast<const uint8_t*>(GlobalLock(block));
  // The top byte is widened to uint32_t first, since shifting an int of 128 or more left by 24
  // would reach the sign bit.
  const uint32_t width = dib[4] | dib[5] << 8 | dib[6] << 16 | uint32_t{dib[7]} << 24;
  const uint32_t height = dib[8] | dib[9] << 8 | dib[10] << 16 | uint32_t{dib[11]} << 24;
  // A 40-byte header, then rows of three bytes a pixel rounded up to four: 350 pixels take 1050
  // bytes and occupy 1052. For 352 x 288 the sum is 40 + 1056 * 288 = 304168.
  const size_t size = 40 + ((size_t{width} * 3 + 3) & ~size_t{3}) * height;
  // Copied before the block is unlocked and freed. Bytes past the computed size are left out, and
  // a size larger than the block gives an empty vector, which callers see as no bitmap.
  std::vector<uint8_t> bitmap(dib, dib + (size <= GlobalSize(block) ? size : 0));
  GlobalUnlock(block);
  GlobalFree(block);
  return bitmap;
}

// A fixture of tests/data/containers.
constexpr const char* kOddMpeg2 = "first_m2_odd_350x286.m2v";

bool StartsWith(const std::string& text, const std::string& prefix) { return text.compare(0, prefix.size(), prefix) == 0; }

// A copy of a corpus stream whose first sequence header carries another aspect_ratio_information.
std::string WithAspectCode(const std::string& dir, const std::string& name, uint8_t code) {
  std::vector<uint8_t> stream = ReadFile(Corpus(name));
  for (size_t i = 0; i + 8 <= stream.size(); ++i) {
    // After the start code 00 00 01 B3, twelve bits each of width and height fill three bytes, so
    // byte 7 holds the aspect code in its high half and the frame rate code in its low half. Code
    // 3 over 0x15 gives 0x35. Without a match the copy is written unchanged.
    if (stream[i] == 0 && stream[i + 1] == 0 && stream[i + 2] == 1 && stream[i + 3] == 0xB3) {
      stream[i + 7] = static_cast<uint8_t>(code << 4 | (stream[i + 7] & 15));
      break;
    }
  }
  const std::string path = dir + "/aspect" + std::to_string(code) + "_" + name;
  WriteFile(path, stream);
  return path;
}

struct CommandCase {
  const char* what;
  std::vector<std::string> args;  // "@OUT" is replaced by a path in a fresh directory, "@C/" by the corpus,
                                  // "@T/" by the container fixtures
  int exitCode;
  // True expects exactly one entry in the case's directory after the run, false expects none. Rows
  // that write to /dev/full or below /nonexistent are false, since those paths lie outside it.
  bool writesOutput;
  // Empty demands that standard error be empty, while an empty outStart accepts whatever standard
  // output holds. "@C/" and "@T/" are expanded here too, at their first occurrence.
  const char* errStart;           // expected start of standard error ("" for none)
  const char* outStart;           // expected start of standard output
};

void PrintTo(const CommandCase& c, std::ostream* os) { *os << c.what; }

class CommandLineTest : public ::testing::TestWithParam<CommandCase> {};

TEST_P(CommandLineTest, ExitCodeOutputAndErrorLine) {
  const CommandCase& c = GetParam();
  const std::string dir = MakeTempDir();
  std::vector<std::string> args;
  std::string errStart = c.errStart;
  for (std::string arg : c.args) {
    if (arg == "@OUT") arg = dir + "/out";
    // substr(4) keeps the dot, so "@OUT.png" becomes out.png in the fresh directory. The bare
    // "@OUT" has no extension to tell the format from, so its rows pass --format.
    if (StartsWith(arg, "@OUT.")) arg = dir + "/out" + arg.substr(4);
    if (StartsWith(arg, "@C/")) arg = Corpus(arg.substr(3));
    if (StartsWith(arg, "@T/")) arg = Containers(arg.substr(3));
    args.push_back(arg);
  }
  const size_t corpusAt = errStart.find("@C/");
  if (corpusAt != std::string::npos) errStart.replace(corpusAt, 3, Corpus(""));
  const size_t containerAt = errStart.find("@T/");
  if (containerAt != std::string::npos) errStart.replace(containerAt, 3, Containers(""));
  const ToolRun run = RunTool(args);
  EXPECT_EQ(run.exitCode, c.exitCode) << c.what << "\n" << run.err;
  if (errStart.empty()) {
    EXPECT_EQ(run.err, "") << c.what;
  } else {
    EXPECT_TRUE(StartsWith(run.err, errStart)) << c.what << ": " << run.err;
    // One line for the error (a usage error adds the hint line).
    const size_t lines = static_cast<size_t>(std::count(run.err.begin(), run.err.end(), '\n'));
    EXPECT_EQ(lines, c.exitCode == 2 ? 2u : 1u) << c.what << ": " << run.err;
  }
  EXPECT_TRUE(StartsWith(run.out, c.outStart)) << c.what << ": " << run.out;
  const std::vector<std::string> files = ListDirectory(dir);
  if (c.writesOutput) {
    EXPECT_EQ(files.size(), 1u) << c.what;
  } else {
    EXPECT_TRUE(files.empty()) << c.what << ": " << (files.empty() ? "" : files[0]);  // no partial file either
  }
}

// Exit codes in these rows: 0 for success, 1 when an input yields no picture, 2 for a usage error,
// 3 for an input that cannot be read, 4 for an output that cannot be written. /dev/full can be
// opened but fails the write, so it tests a later step than /nonexistent, where the open itself
// fails.
INSTANTIATE_TEST_SUITE_P(
    Tool, CommandLineTest,
    ::testing::Values(
        CommandCase{"help", {"--help"}, 0, false, "", "Usage: framelift [OPTIONS] INPUT..."},
        CommandCase{"version", {"--version"}, 0, false, "", "framelift "},
        CommandCase{"no input", {}, 2, false, "framelift: no input file given\n", ""},
        CommandCase{"unknown format", {"@C/m1_cif_1pic.m1v", "-o", "@OUT.gif"}, 2, false,
                    "framelift: cannot tell the format of ", ""},
        CommandCase{"bad option", {"--bogus", "@C/m1_cif_1pic.m1v", "-o", "@OUT.png"}, 2, false,
                    "framelift: unknown option --bogus\n", ""},
        CommandCase{"missing input", {"/nonexistent/in.m2v", "-o", "@OUT.png"}, 3, false,
                    "framelift: cannot read /nonexistent/in.m2v: No such file or directory\n", ""},
        CommandCase{"directory as input", {"/", "-o", "@OUT.png"}, 3, false, "framelift: cannot read /: ", ""},
        CommandCase{"transport stream", {"@C/m2_ts.ts", "-o", "@OUT.png"}, 0, true, "", ""},
        CommandCase{"H.264 transport stream", {"@T/h264.ts", "-o", "@OUT.png"}, 1, false,
                    "framelift: no picture could be produced from @T/h264.ts: a transport stream whose video is H.264 "
                    "(stream_type 0x1B); framelift reads MPEG-1/MPEG-2 video only\n", ""},
        CommandCase{"thumbnailer failure", {"--format", "png", "--size", "128", "@T/h264.ts", "-o", "@OUT"}, 1, false,
                    "framelift: no picture could be produced from @T/h264.ts: ", ""},
        CommandCase{"bad seek", {"--seek", "200%", "@C/m1_cif_1pic.m1v", "-o", "@OUT.png"}, 2, false,
                    "framelift: invalid value '200%' for --seek: ", ""},
        CommandCase{"seek", {"--seek", "10%", "@C/m1_cif_ipb_31.m1v", "-o", "@OUT.png"}, 0, true, "", ""},
        CommandCase{"unwritable output", {"@C/m1_cif_1pic.m1v", "-o", "/nonexistent/out.png"}, 4, false,
                    "framelift: cannot write /nonexistent/out.png: No such file or directory\n", ""},
        CommandCase{"output device full", {"--format", "png", "@C/m1_cif_1pic.m1v", "-o", "/dev/full"}, 4, false,
                    "framelift: cannot write /dev/full: No space left on device\n", ""},
        CommandCase{"missing output directory", {"-d", "/nonexistent", "@C/m1_cif_1pic.m1v"}, 4, false,
                    "framelift: cannot write /nonexistent: ", ""},
        CommandCase{"bmp", {"@C/m1_cif_1pic.m1v", "-o", "@OUT.bmp"}, 0, true, "", ""},
        CommandCase{"png", {"@C/m1_cif_1pic.m1v", "-o", "@OUT.png"}, 0, true, "", ""},
        CommandCase{"ppm", {"@C/m1_cif_1pic.m1v", "-o", "@OUT.ppm"}, 0, true, "", ""},
        CommandCase{"thumbnailer", {"--format", "png", "--size", "128", "@C/m1_cif_1pic.m1v", "-o", "@OUT"}, 0, true,
                    "", ""},
        CommandCase{"info", {"--info", "@C/m1_cif_1pic.m1v"}, 0, false, "", "/"},
        CommandCase{"long stream cut", {"@C/m1_cif_ipb_31.m1v", "-o", "@OUT.png"}, 0, true, "", ""}),
    [](const auto& info) { return CaseName(info.param.what); });

TEST(ToolTest, PictureSizesFollowSizeAndDisplayAspect) {
  const std::string dir = MakeTempDir();
  // MPEG-1 pel aspect ratio 0.7031 (code 3): 352 / 0.7031 = 501 wide. MPEG-2 4:3 (code 2) on 720 x 576: 768.
  const std::string mpeg1 = WithAspectCode(dir, kSmall, 3);
  // The field differs between the standards: MPEG-1 gives the shape of a pel, MPEG-2 code 2 the
  // shape of the displayed picture, so 576 lines at 4:3 make 576 * 4 / 3 = 768 columns.
  const std::string mpeg2 = WithAspectCode(dir, "first_m2_422.m2v", 2);
  struct Case {
    std::vector<std::string> args;
    ImageSize size;
  };
  // In these rows --size caps the width, the longer side, and the height is rounded to nearest:
  // 288 * 100 / 352 = 81.8 gives 82. The display aspect counts before scaling, so at 256 the
  // MPEG-2 picture is 192 high as 768 x 576, but 205 (from 204.8) as 720 x 576.
  const Case cases[] = {
      {{Corpus(kSmall)}, {352, 288}},
      {{Corpus(kSmall), "--size", "100"}, {100, 82}},
      {{Corpus(kSmall), "--size", "1000"}, {352, 288}},  // never enlarged
      {{Corpus(kOddMpeg2), "--size", "128"}, {128, 105}},
      {{mpeg1}, {501, 288}},
      {{mpeg1, "--no-display-aspect"}, {352, 288}},
      {{mpeg1, "--size", "128"}, {128, 74}},
      {{mpeg2}, {768, 576}},
      {{mpeg2, "--size", "256"}, {256, 192}},
      {{mpeg2, "--size", "256", "--no-display-aspect"}, {256, 205}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    const std::string out = dir + "/sized.png";
    args.insert(args.end(), {"-o", out});
    const ToolRun run = RunTool(args);
    // The rows share one output path, so a failed run must end the test here; otherwise PngSize
    // could measure the picture of the row before.
    ASSERT_EQ(run.exitCode, 0) << args[0] << " " << run.err;
    const ImageSize size = PngSize(out);
    EXPECT_EQ(size.width, c.size.width) << args[0] << " " << (args.size() > 3 ? args[1] + " " + args[2] : "");
    EXPECT_EQ(size.height, c.size.height) << args[0] << " " << (args.size() > 3 ? args[1] + " " + args[2] : "");
  }
  // A bitmap keeps the coded size unless asked for the display aspect.
  for (const bool aspect : {false, true}) {
    const std::string out = dir + "/sized.bmp";
    std::vector<std::string> args = {mpeg1, "-o", out};
    if (aspect) args.push_back("--display-aspect");
    ASSERT_EQ(RunTool(args).exitCode, 0);
    const std::vector<uint8_t> bmp = ReadFile(out);
    // A 14-byte file header and the 40-byte info header. Width sits at 14 + 4 = 18 and height at
    // 14 + 8 = 22, little-endian; two bytes are enough for sizes below 65536.
    ASSERT_GE(bmp.size(), 54u);
    EXPECT_EQ(bmp[18] | bmp[19] << 8, aspect ? 501 : 352);
    EXPECT_EQ(bmp[22] | bmp[23] << 8, 288);
  }
}

TEST(ToolTest, BitmapIsTheLibrarysOwnAndPpmHasTheSamePixels) {
  const std::string dir = MakeTempDir();
  const std::vector<uint8_t> stream = ReadFile(Corpus(kSmall));
  const std::vector<uint8_t> dib = LibraryBitmap(stream);
  ASSERT_FALSE(dib.empty());
  ASSERT_EQ(RunTool({Corpus(kSmall), "-o", dir + "/a.bmp"}).exitCode, 0);
  const std::vector<uint8_t> bmp = ReadFile(dir + "/a.bmp");
  ASSERT_EQ(bmp.size(), 14 + dib.size());
  EXPECT_TRUE(std::equal(dib.begin(), dib.end(), bmp.begin() + 14));

  ASSERT_EQ(RunTool({Corpus(kSmall), "-o", dir + "/a.ppm"}).exitCode, 0);
  const std::vector<uint8_t> ppm = ReadFile(dir + "/a.ppm");
  const std::string header = "P6\n352 288\n255\n";
  ASSERT_EQ(ppm.size(), header.size() + 352 * 288 * 3);
  const size_t rowBytes = 352 * 3;  // a multiple of four: no padding
  for (uint32_t y = 0; y < 288; ++y) {
    // Bitmap rows run from bottom to top, so PPM row 0 is compared with bitmap row 287. The bitmap
    // stores blue, green, red and the PPM red, green, blue, hence the swapped indexes below.
    const uint8_t* bgr = dib.data() + 40 + rowBytes * (287 - y);
    const uint8_t* rgb = ppm.data() + header.size() + size_t{y} * 352 * 3;
    for (uint32_t x = 0; x < 352; ++x)
      ASSERT_TRUE(rgb[3 * x] == bgr[3 * x + 2] && rgb[3 * x + 1] == bgr[3 * x + 1] && rgb[3 * x + 2] == bgr[3 * x])
          << x << "," << y;
  }
}

// As a thumbnail service runs the tool: it makes the output file, keeps it open, and reads the
// picture through its own descriptor.
TEST(ToolTest, PictureGoesIntoTheOutputFileItsCallerHoldsOpen) {
  const std::string dir = MakeTempDir();
  for (const char* format : {"png", "bmp", "ppm"}) {
    const std::string out = dir + "/held-" + format;
    WriteFile(out, {});
    // Opened before the run, the descriptor stays bound to this empty file. If the tool renamed a
    // new file over the path, the reader would still see zero bytes and the check on got would
    // fail.
    const int reader = open(out.c_str(), O_RDONLY);
    ASSERT_GE(reader, 0);
    const ToolRun run = RunTool({"--format", format, "--size", "128", Corpus(kSmall), "-o", out});
    std::vector<uint8_t> seen(1 << 20);
    const ssize_t got = pread(reader, seen.data(), seen.size(), 0);
    // Closed ahead of the assertions, which return from the test on failure and would leak the
    // descriptor.
    close(reader);
    ASSERT_EQ(run.exitCode, 0) << format << ": " << run.err;
    ASSERT_GT(got, 0) << format;
    seen.resize(static_cast<size_t>(got));
    EXPECT_EQ(seen, ReadFile(out)) << format;
    const std::string fresh = dir + "/fresh." + format;
    ASSERT_EQ(RunTool({"--format", format, "--size", "128", Corpus(kSmall), "-o", fresh}).exitCode, 0);
    EXPECT_EQ(seen, ReadFile(fresh)) << format;
  }
}

TEST(ToolTest, StandardInputIsAnInput) {
  const std::string dir = MakeTempDir();
  const ToolRun run = RunTool({"-", "-o", dir + "/in.png"}, Corpus(kSmall));
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(PngSize(dir + "/in.png").width, 352u);
  const ToolRun empty = RunTool({"-", "-o", dir + "/empty.png"});
  // Input without a picture gives 1, as for a named file, not the 3 of an input that cannot be
  // read. The message says "standard input" where a path would stand.
  EXPECT_EQ(empty.exitCode, 1);
  EXPECT_TRUE(StartsWith(empty.err, "framelift: no picture could be produced from standard input: ")) << empty.err;
}

TEST(ToolTest, PicturesCutsLongStreams) {
  const std::vector<uint8_t> stream = ReadFile(Corpus(kLong));
  // The library alone refuses the 31-picture stream ...
  EXPECT_TRUE(LibraryBitmap(stream).empty());
  // ... the tool hands it 30 by default, or fewer when asked; each gives a picture.
  const std::string dir = MakeTempDir();
  for (const char* pictures : {"30", "1", "3"}) {
    const std::string out = dir + "/cut" + pictures + ".ppm";
    const ToolRun run = RunTool({"--pictures", pictures, Corpus(kLong), "-o", out});
    EXPECT_EQ(run.exitCode, 0) << pictures << ": " << run.err;
    EXPECT_TRUE(FileExists(out)) << pictures;
  }
  EXPECT_NE(ReadFile(dir + "/cut1.ppm"), ReadFile(dir + "/cut3.ppm"));
  const ToolRun info = RunTool({"--info", "--pictures", "3", Corpus(kLong)});
  EXPECT_EQ(info.exitCode, 0);
  // The space after 3 matters: without it, a run that fell back to the default of 30 would match
  // as well.
  EXPECT_NE(info.out.find("pictures decoded: 3 "), std::string::npos) << info.out;
}

TEST(ToolTest, BatchWithWorkersWritesEachPictureAndReportsEachFailure) {
  // The failures sit between good inputs, so a batch that stopped at the first one would lose the
  // last two pictures. The second input fails with code 1 and the third with code 3, so the exit
  // code tells which failure was taken.
  const std::vector<std::string> inputs = {Corpus(kSmall), Containers("h264.ts"), "/nonexistent/gone.m2v",
                                           Corpus(kOddMpeg2), Corpus("first_m1_sif_ippp.m1v")};
  // One worker and two must give the same files, exit code and messages. The error lines are
  // searched for separately, so their order does not matter.
  for (const char* jobs : {"1", "2"}) {
    const std::string dir = MakeTempDir();
    std::vector<std::string> args = {"-d", dir, "--jobs", jobs, "--size", "64"};
    args.insert(args.end(), inputs.begin(), inputs.end());
    const ToolRun run = RunTool(args);
    EXPECT_EQ(run.exitCode, 1) << jobs << ": " << run.err;  // the first failure in input order
    const std::vector<std::string> expected = {"first_m1_sif_ippp.png", "first_m2_odd_350x286.png", "m1_cif_1pic.png"};
    EXPECT_EQ(ListDirectory(dir), expected) << jobs;
    EXPECT_EQ(PngSize(dir + "/m1_cif_1pic.png").width, 64u);
    EXPECT_NE(run.err.find("framelift: no picture could be produced from " + Containers("h264.ts") + ": "), std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("framelift: cannot read /nonexistent/gone.m2v: No such file or directory\n"), std::string::npos)
        << run.err;
    EXPECT_TRUE(run.err.find("\r") == std::string::npos) << "progress shown off a terminal";
    EXPECT_NE(run.err.find("framelift: 5 inputs: 3 written, 2 failed\n"), std::string::npos) << run.err;
    // Two failure lines plus the summary; an additional message from a worker would raise the
    // count.
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 3) << run.err;
  }
}

TEST(ToolTest, BatchRefusesInputsThatWouldShareAnOutput) {
  const std::string dir = MakeTempDir();
  WriteFile(dir + "/clip.m2v", ReadFile(Corpus(kSmall)));
  // The first and third inputs are the same file, so both would become m1_cif_1pic.png. The clip
  // has a name of its own and shows that one clash turns down the whole batch.
  const ToolRun run = RunTool({"-d", dir, Corpus(kSmall), dir + "/clip.m2v", Corpus("m1_cif_1pic.m1v")});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_TRUE(StartsWith(run.err, "framelift: inputs ")) << run.err;
  // Nothing was written before the refusal: the directory still holds just the clip put there
  // above, with no picture beside it.
  EXPECT_EQ(ListDirectory(dir), std::vector<std::string>{"clip.m2v"});
}

}  // namespace
}  // namespace framelift_cli_test
