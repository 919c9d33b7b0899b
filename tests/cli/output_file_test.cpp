// Writing an output: a new file through a temporary and a rename, an existing file in place (its
// reader keeps the same file), pipes and devices as they are; a failed write leaves nothing that
// looks like a picture.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli_test_support.h"
#include "output_file.h"

namespace framelift_cli {
namespace {

using framelift_cli_test::ListDirectory;
using framelift_cli_test::MakeTempDir;
using framelift_cli_test::ReadFile;
using framelift_cli_test::WriteFile;

std::vector<uint8_t> Bytes(size_t count, uint8_t seed) {
  std::vector<uint8_t> bytes(count);
  for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(seed + i * 13);
  return bytes;
}

ino_t Inode(const std::string& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0 ? status.st_ino : 0;
}

TEST(OutputFileTest, NewFileAppearsWholeWithNoTemporaryLeft) {
  const std::string dir = MakeTempDir();
  const std::vector<uint8_t> head = Bytes(10, 1), body = Bytes(70000, 2);
  std::string error;
  ASSERT_TRUE(WriteOutputFile(dir + "/new.png", {{head.data(), head.size()}, {body.data(), body.size()}}, error))
      << error;
  std::vector<uint8_t> expected = head;
  expected.insert(expected.end(), body.begin(), body.end());
  EXPECT_EQ(ReadFile(dir + "/new.png"), expected);
  EXPECT_EQ(ListDirectory(dir), std::vector<std::string>{"new.png"});
}

// A thumbnail service creates the file, keeps it open, and reads it through its own descriptor
// once the tool has exited.
TEST(OutputFileTest, ExistingFileIsWrittenInPlaceForTheReaderThatHoldsIt) {
  const std::string dir = MakeTempDir();
  const std::string path = dir + "/held.png";
  WriteFile(path, Bytes(5000, 9));  // longer than what is written: the rest must go
  const ino_t before = Inode(path);
  const int reader = open(path.c_str(), O_RDONLY);
  ASSERT_GE(reader, 0);
  const std::vector<uint8_t> picture = Bytes(1234, 3);
  std::string error;
  ASSERT_TRUE(WriteOutputFile(path, {{picture.data(), picture.size()}}, error)) << error;
  EXPECT_EQ(Inode(path), before);
  std::vector<uint8_t> seen(8000);
  const ssize_t got = pread(reader, seen.data(), seen.size(), 0);
  close(reader);
  ASSERT_EQ(got, 1234);
  seen.resize(1234);
  EXPECT_EQ(seen, picture);
  EXPECT_EQ(ListDirectory(dir), std::vector<std::string>{"held.png"});
}

// Runs WriteOutputFile in a child process whose files may not grow beyond `limit` bytes, so that
// the write fails part way. Returns the child's result: 1 written, 0 refused, -1 the child died.
int WriteWithFileSizeLimit(const std::string& path, size_t size, rlim_t limit) {
  const pid_t child = fork();
  if (child == 0) {
    signal(SIGXFSZ, SIG_IGN);  // a write past the limit then fails with EFBIG
    const struct rlimit cap = {limit, limit};
    setrlimit(RLIMIT_FSIZE, &cap);
    const std::vector<uint8_t> bytes = Bytes(size, 5);
    std::string error;
    const bool ok = WriteOutputFile(path, {{bytes.data(), bytes.size()}}, error);
    _exit(ok ? 1 : error.empty() ? 2 : 0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) <= 1 ? WEXITSTATUS(status) : -1;
}

TEST(OutputFileTest, FailedWriteLeavesAnEmptyFileOrNone) {
  const std::string dir = MakeTempDir();
  // In place: the old content is gone and the partial new content too.
  const std::string held = dir + "/held.png";
  WriteFile(held, Bytes(100, 7));
  EXPECT_EQ(WriteWithFileSizeLimit(held, 100000, 4096), 0);
  EXPECT_TRUE(ReadFile(held).empty());
  // Through a temporary: nothing is left.
  EXPECT_EQ(WriteWithFileSizeLimit(dir + "/new.png", 100000, 4096), 0);
  EXPECT_EQ(ListDirectory(dir), std::vector<std::string>{"held.png"});
  // Within the limit both succeed.
  EXPECT_EQ(WriteWithFileSizeLimit(held, 1000, 4096), 1);
  EXPECT_EQ(ReadFile(held).size(), 1000u);
}

TEST(OutputFileTest, DevicesAreWrittenAsTheyAreAndDirectoriesRefused) {
  const std::vector<uint8_t> bytes = Bytes(100, 1);
  std::string error;
  // Renaming over /dev/null would replace the device with a file.
  EXPECT_TRUE(WriteOutputFile("/dev/null", {{bytes.data(), bytes.size()}}, error)) << error;
  struct stat status {};
  ASSERT_EQ(stat("/dev/null", &status), 0);
  EXPECT_TRUE(S_ISCHR(status.st_mode));
  EXPECT_FALSE(WriteOutputFile("/dev/full", {{bytes.data(), bytes.size()}}, error));
  EXPECT_EQ(error, "No space left on device");
  const std::string dir = MakeTempDir();
  EXPECT_FALSE(WriteOutputFile(dir, {{bytes.data(), bytes.size()}}, error));
  EXPECT_EQ(error, "Is a directory");
  EXPECT_TRUE(ListDirectory(dir).empty());
}

}  // namespace
}  // namespace framelift_cli
