// Replays every input in tests/data/fuzz (inputs that once crashed, hung or took too much, and
// crafted extremes) through the C interface: each must return, null or a bitmap.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "framelift.h"
#include "support/test_files.h"

namespace framelift_test {
namespace {

TEST(FuzzRegression, EverySavedInputReturns) {
  std::vector<std::string> paths;
  for (const auto& entry : std::filesystem::directory_iterator(DataPath("fuzz")))
    if (entry.is_regular_file()) paths.push_back(entry.path().string());
  std::sort(paths.begin(), paths.end());
  ASSERT_FALSE(paths.empty());
  for (const std::string& path : paths) {
    std::vector<uint8_t> stream;
    ASSERT_TRUE(ReadFile(path, stream)) << path;
    const std::vector<uint8_t> input = HostBuffer(stream);
    int16_t aspect = -1;
    void* block = FrameliftEx(input.data(), static_cast<uint32_t>(stream.size()), &aspect);
    if (block != nullptr) {
      EXPECT_GE(GlobalSize(block), 40u) << path;
      GlobalFree(block);
    }
  }
}

TEST(FuzzRegression, OversizedPicturesAreRefusedBeforeAllocating) {
  std::vector<uint8_t> stream;
  ASSERT_TRUE(ReadFile(DataPath("fuzz/size_16383x16383_headers_only.m2v"), stream));
  const std::vector<uint8_t> input = HostBuffer(stream);
  int16_t aspect = -1;
  EXPECT_EQ(FrameliftEx(input.data(), static_cast<uint32_t>(stream.size()), &aspect), nullptr);
  EXPECT_EQ(aspect, -1);  // refused while opening: the aspect is not reported
}

}  // namespace
}  // namespace framelift_test
