// What --info and the messages say about an input that gives no picture: only what was found. An
// empty input is "empty input" (a path, standard input from an empty file or from /dev/null, and
// the media call through a reader of size 0 or of unknown size); an input without a sequence
// header has no container or sequence lines; a sequence header the decoder stopped at gives its
// values.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli_test_support.h"
#include "framelift_media.h"

namespace {

using framelift_cli_test::Containers;
using framelift_cli_test::MakeTempDir;
using framelift_cli_test::ReadFile;
using framelift_cli_test::RunTool;
using framelift_cli_test::StreamBuilder;
using framelift_cli_test::ToolRun;
using framelift_cli_test::WriteFile;

int64_t FRAMELIFT_CALL NothingToRead(void*, uint64_t, void*, uint32_t) { return 0; }

TEST(InfoTest, AnEmptyInputIsEmptyInput) {
  const std::string dir = MakeTempDir();
  const std::string empty = dir + "/empty.mpg";
  WriteFile(empty, {});
  struct Case {
    std::vector<std::string> args;
    std::string stdinPath;
    std::string name;
  } cases[] = {{{"--info", empty}, "", empty},
               {{"--info", "-"}, empty, "standard input"},
               {{"--info", "-"}, "", "standard input"}};  // /dev/null: read as a pipe is
  for (const Case& c : cases) {
    const ToolRun run = RunTool(c.args, c.stdinPath);
    EXPECT_EQ(run.exitCode, 1) << c.name;
    EXPECT_EQ(run.out, c.name + ":\n  bytes read: 0\n  result: none: empty input\n");
    EXPECT_EQ(run.err, "framelift: no picture could be produced from " + c.name + ": empty input\n");
  }
  for (const int64_t size : {int64_t{0}, int64_t{-1}}) {
    FrameliftReader reader{};
    reader.read = &NothingToRead;
    reader.size = size;
    FrameliftImage image{};
    image.struct_size = sizeof image;
    EXPECT_EQ(FrameliftMediaPicture(&reader, nullptr, &image), FRAMELIFT_MEDIA_NO_PICTURE) << size;
    EXPECT_STREQ(image.message, "empty input");
    EXPECT_STREQ(image.container, "");
    EXPECT_EQ(image.coded_width, 0);
  }
}

TEST(InfoTest, AFailureReportsOnlyWhatWasFound) {
  const std::string dir = MakeTempDir();
  const std::string text = dir + "/notes.txt";
  const std::string headers = dir + "/headers.m2v";
  WriteFile(text, {'h', 'e', 'l', 'l', 'o', '\n'});
  WriteFile(headers, StreamBuilder().Sequence(176, 144, 2).StartCode(0xB7).Bytes());
  // A transport stream whose video packets are gone: its program map table lists MPEG-2 video.
  const std::vector<uint8_t> clip = ReadFile(Containers("clip.ts"));
  std::vector<uint8_t> noVideo;
  for (size_t at = 0; at + 188 <= clip.size(); at += 188)
    if (((clip[at + 1] & 0x1F) << 8 | clip[at + 2]) != 0x100) noVideo.insert(noVideo.end(), clip.begin() + at, clip.begin() + at + 188);
  const std::string ts = dir + "/no_video.ts";
  WriteFile(ts, noVideo);
  struct Case {
    std::string path;
    std::string out;  // --info
    std::string why;
  } cases[] = {
      // No byte reaches the decoder without a sequence header before it.
      {text, text + ":\n  bytes read: 6\n  result: none: no MPEG-1/MPEG-2 sequence header\n",
       "no MPEG-1/MPEG-2 sequence header"},
      {headers,
       headers + ":\n  container: elementary stream\n  bytes read: 16\n  syntax: MPEG-1\n  size: 176x144\n"
                 "  chroma format: 4:2:0\n  aspect_ratio_information: 2\n  display aspect size: 261x144\n"
                 "  frame_rate_code: 3\n  bit_rate: 104857200 bit/s\n  progressive_sequence: 1\n"
                 "  matrix_coefficients: 0\n  pictures decoded: 0\n"
                 "  result: none: no picture header follows the sequence header\n",
       "no picture header follows the sequence header"},
      // Refused: no report, the message says what the container held.
      {ts, "", "a transport stream with no MPEG-1/MPEG-2 video"},
  };
  for (const Case& c : cases) {
    const ToolRun run = RunTool({"--info", c.path});
    EXPECT_EQ(run.exitCode, 1) << c.path;
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, "framelift: no picture could be produced from " + c.path + ": " + c.why + "\n");
  }
}

}  // namespace
