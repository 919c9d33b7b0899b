// Media calls that overlap: 8 threads take the thumbnail preset and the plain picture of every
// container fixture from their paths, each thread in its own order, while others free what they
// got; every result must equal the one of the same call made alone. scripts/check-tsan.sh runs
// this under ThreadSanitizer, which also sees the library's set of handed-out pixel blocks.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "framelift_media.h"
#include "support/media_pixels.h"

namespace framelift_test {
namespace {

constexpr int kThreads = 8;

uint64_t Digest(int32_t status, const FrameliftImage& image) {
  uint64_t hash = 1469598103934665603ull ^ static_cast<uint64_t>(status + 100);
  const size_t size = framelift_test::PixelBytes(image);
  for (size_t i = 0; i < size; ++i) hash = (hash ^ image.pixels[i]) * 1099511628211ull;
  return hash;
}

uint64_t Call(const std::string& path, int set) {
  FrameliftMediaOptions options;
  if (set == 0) FrameliftMediaThumbnailDefaults(&options, sizeof options, 64);
  if (set != 0) FrameliftMediaDefaults(&options, sizeof options);
  if (set == 2) options.pixel_format = FRAMELIFT_PIXELS_YUV_PLANES;
  FrameliftImage image;
  std::memset(&image, 0, sizeof image);
  image.struct_size = sizeof image;
  const int32_t status = FrameliftMediaPictureFromPath(path.c_str(), &options, &image);
  const uint64_t digest = Digest(status, image);
  FrameliftImageFree(&image);
  return digest;
}

TEST(OverlappingMediaCalls, EightThreadsGiveTheSerialResults) {
  std::vector<std::string> paths;
  for (const auto& entry : std::filesystem::directory_iterator(std::string(FRAMELIFT_TEST_DATA_DIR) + "/containers"))
    paths.push_back(entry.path().string());
  ASSERT_FALSE(paths.empty());
  std::vector<uint64_t> serial;
  for (const std::string& path : paths)
    for (int set = 0; set < 3; ++set) serial.push_back(Call(path, set));
  std::atomic<int> mismatches{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      // Every call twice over, shared out among the threads (the run stays short under an
      // emulator, where the calls of all threads take turns on one host thread).
      for (size_t k = static_cast<size_t>(t); k < 2 * serial.size(); k += kThreads) {
        const size_t i = (k * 7) % serial.size();
        if (Call(paths[i / 3], static_cast<int>(i % 3)) != serial[i]) ++mismatches;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(mismatches.load(), 0);
}

}  // namespace
}  // namespace framelift_test
