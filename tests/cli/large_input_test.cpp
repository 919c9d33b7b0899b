// A large input, made at test time: the tool reads only what its pictures need, from the start
// and at a seek, from a file and from a pipe.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "cli_test_support.h"

namespace framelift_cli_test {
namespace {

uint64_t BytesRead(const std::string& out) {
  const size_t at = out.find("bytes read: ");
  return at == std::string::npos ? 0 : std::stoull(out.substr(at + 12));
}

TEST(LargeInputTest, ReadsOnlyWhatThePicturesNeed) {
  // 64 MB: the corpus program stream (180 KB, 720x576) over and over.
  const std::vector<uint8_t> ps = ReadFile(Corpus("m2_ps.mpg"));
  const std::string path = MakeTempDir() + "/large.mpg";
  FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  size_t written = 0;
  while (written < (size_t{64} << 20)) written += std::fwrite(ps.data(), 1, ps.size(), file);
  ASSERT_EQ(std::fclose(file), 0);

  const ToolRun start = RunTool({"--info", path});
  ASSERT_EQ(start.exitCode, 0) << start.err;
  // 30 pictures take four copies of the stream; a chunk more is read at most.
  EXPECT_LE(BytesRead(start.out), 4 * ps.size() + (64u << 10)) << start.out;
  const ToolRun seek = RunTool({"--info", "--seek", "50%", path});
  ASSERT_EQ(seek.exitCode, 0) << seek.err;
  EXPECT_LE(BytesRead(seek.out), 5 * ps.size() + (128u << 10)) << seek.out;
  EXPECT_NE(seek.out.find("read from offset: "), std::string::npos);
  const ToolRun pipe = RunTool({"--info", "-"}, path);
  ASSERT_EQ(pipe.exitCode, 0) << pipe.err;
  EXPECT_EQ(BytesRead(pipe.out), BytesRead(start.out));
  std::remove(path.c_str());
}

TEST(LargeInputTest, SeekReadsNoMoreThanTheVideoLimit) {
  // A short stream 4 MiB in, without its sequence end code, then zeros (no start code) to 192 MiB:
  // after a seek the unit that never ends is held back, and it is bounded like the stream itself
  // (128 MiB) rather than read whole.
  const std::vector<uint8_t> clip = ReadFile(Containers("clip.m2v"));
  const std::string path = MakeTempDir() + "/endless.m2v";
  FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(std::fseek(file, 4L << 20, SEEK_SET), 0);
  ASSERT_EQ(std::fwrite(clip.data(), 1, clip.size() - 4, file), clip.size() - 4);
  ASSERT_EQ(ftruncate(fileno(file), 192L << 20), 0);
  ASSERT_EQ(std::fclose(file), 0);
  const ToolRun seek = RunTool({"--info", "--seek", "1%", path});
  EXPECT_LE(BytesRead(seek.out), (uint64_t{128} << 20) + (uint64_t{4} << 20) + (128u << 10)) << seek.out << seek.err;
  std::remove(path.c_str());
}

}  // namespace
}  // namespace framelift_cli_test
