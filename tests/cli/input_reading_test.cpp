// Reading an input: whole when small, only its first bytes when larger than the limit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli_test_support.h"
#include "output_file.h"

namespace framelift_cli {
namespace {

// Writes a 300000-byte file with a known pattern and reads it back under several limits. Each read
// must succeed and return the smaller of limit and file size, matching the start of the file;
// reaching the limit is not an error. A missing file must fail and leave a message.
TEST(InputReadingTest, ReadsUpToTheLimitAndNoFurther) {
  const std::string path = framelift_cli_test::MakeTempDir() + "/input.bin";
  std::vector<uint8_t> bytes(300000);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7);
  framelift_cli_test::WriteFile(path, bytes);
  // The limits include the exact file size, one that is no round number, and a single byte.
  struct Case {
    size_t limit;
    size_t expected;
  } cases[] = {{kInputReadLimit, 300000}, {300000, 300000}, {65536, 65536}, {100001, 100001}, {1, 1}};
  for (const Case& c : cases) {
    std::vector<uint8_t> read;
    std::string error;
    ASSERT_TRUE(ReadWholeFile(path, read, error, c.limit)) << error;
    ASSERT_EQ(read.size(), c.expected) << c.limit;
    EXPECT_TRUE(std::equal(read.begin(), read.end(), bytes.begin())) << c.limit;
  }
  std::vector<uint8_t> read;
  std::string error;
  EXPECT_FALSE(ReadWholeFile(path + ".missing", read, error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace framelift_cli
