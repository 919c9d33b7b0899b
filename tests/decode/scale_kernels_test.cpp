// The resampling kernels: every SIMD path byte for byte against the reference, on random rows and
// random axes (any number of taps, zero weights at either end, taps that end at the row's last
// byte), with the output's guard bytes checked; the source rows are allocated to their exact size
// so that a sanitizer build catches any read past them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dsp/dsp_path.h"
#include "dsp/dsp_tables.h"
#include "support/xorshift.h"

namespace framelift {
namespace {

using framelift_test::Next;

constexpr int kGuard = 16;
constexpr uint8_t kGuardByte = 0xA5;
constexpr int32_t kOne = 1 << kScaleWeightBits;

// Weights that sum to 2^14 over `used` taps, the last taken by the remainder, then zeros.
void RandomWeights(uint32_t& state, uint32_t used, uint32_t taps, int16_t* w) {
  int32_t left = kOne;
  for (uint32_t k = 0; k < taps; ++k) {
    int32_t v = 0;
    if (k + 1 == used) {
      v = left;
    } else if (k < used) {
      v = static_cast<int32_t>(Next(state) % static_cast<uint32_t>(left + 1));
    }
    w[k] = static_cast<int16_t>(v);
    left -= v;
  }
}

std::vector<DspPath> FastPaths() {
  std::vector<DspPath> paths;
  for (const DspPath path : {DspPath::kSse2, DspPath::kAvx2})
    if (DspPathAvailable(path)) paths.push_back(path);
  return paths;
}

TEST(ScaleKernelsTest, AcrossMatchesReference) {
  uint32_t state = 0x2545F491u;
  for (int trial = 0; trial < 3000; ++trial) {
    const uint32_t pixels = 1 + Next(state) % 70;
    const uint32_t taps = 4 * (1 + Next(state) % 4);
    const uint32_t count = 1 + Next(state) % 40;
    std::unique_ptr<uint8_t[]> row(new uint8_t[size_t{pixels} * 3]);
    for (uint32_t i = 0; i < pixels * 3; ++i) row[i] = static_cast<uint8_t>(Next(state));
    std::vector<uint32_t> first(count);
    std::vector<int16_t> weights(size_t{count} * taps);
    for (uint32_t x = 0; x < count; ++x) {
      // Up to `taps` real taps, never past the row; the last pixel is hit often.
      const uint32_t used = 1 + Next(state) % std::min(taps, pixels);
      first[x] = Next(state) % 3 == 0 ? pixels - used : Next(state) % (pixels - used + 1);
      RandomWeights(state, used, taps, &weights[size_t{x} * taps]);
    }
    const ScaleAxis axis{taps, first.data(), weights.data()};
    std::vector<uint8_t> expected(size_t{count} * 3);
    ScaleAcrossC(row.get(), size_t{pixels} * 3, expected.data(), count, axis);
    for (const DspPath path : FastPaths()) {
      std::vector<uint8_t> out(kGuard + expected.size() + kGuard, kGuardByte);
      DspTablesFor(path)->scale.across(row.get(), size_t{pixels} * 3, out.data() + kGuard, count, axis);
      const std::string what = std::string(DspPathName(path)) + " trial " + std::to_string(trial);
      ASSERT_EQ(std::vector<uint8_t>(out.begin() + kGuard, out.end() - kGuard), expected) << what;
      for (int i = 0; i < kGuard; ++i) {
        ASSERT_EQ(out[i], kGuardByte) << what;
        ASSERT_EQ(out[out.size() - 1 - i], kGuardByte) << what;
      }
    }
  }
}

TEST(ScaleKernelsTest, DownMatchesReference) {
  uint32_t state = 0x6C8E9CF5u;
  for (int trial = 0; trial < 2000; ++trial) {
    const uint32_t taps = 1 + Next(state) % 11;
    const size_t count = 1 + Next(state) % 100;
    std::vector<std::unique_ptr<uint8_t[]>> storage;
    std::vector<const uint8_t*> rows;
    for (uint32_t k = 0; k < taps; ++k) {
      storage.emplace_back(new uint8_t[count]);
      for (size_t i = 0; i < count; ++i) storage.back()[i] = static_cast<uint8_t>(Next(state));
      rows.push_back(storage.back().get());
    }
    std::vector<int16_t> weights(taps);
    RandomWeights(state, 1 + Next(state) % taps, taps, weights.data());
    if (trial % 5 == 0) {  // all of the weight on the first or the last row
      std::fill(weights.begin(), weights.end(), 0);
      weights[trial % 2 == 0 ? 0 : taps - 1] = static_cast<int16_t>(kOne);
    }
    std::vector<uint8_t> expected(count);
    ScaleDownC(rows.data(), weights.data(), taps, expected.data(), count);
    for (const DspPath path : FastPaths()) {
      std::vector<uint8_t> out(kGuard + count + kGuard, kGuardByte);
      DspTablesFor(path)->scale.down(rows.data(), weights.data(), taps, out.data() + kGuard, count);
      const std::string what = std::string(DspPathName(path)) + " trial " + std::to_string(trial);
      ASSERT_EQ(std::vector<uint8_t>(out.begin() + kGuard, out.end() - kGuard), expected) << what;
      for (int i = 0; i < kGuard; ++i) {
        ASSERT_EQ(out[i], kGuardByte) << what;
        ASSERT_EQ(out[out.size() - 1 - i], kGuardByte) << what;
      }
    }
  }
}

// The reference's own arithmetic on a known case: two halves, rounded half up.
TEST(ScaleKernelsTest, ReferenceRoundsHalfUp) {
  const uint8_t row[] = {10, 20, 30, 11, 21, 31, 0, 0, 255};
  const uint32_t first[] = {0, 1};
  const int16_t weights[] = {8192, 8192, 0, 0, 8192, 8192, 0, 0};
  const ScaleAxis axis{4, first, weights};
  uint8_t out[6];
  ScaleAcrossC(row, sizeof row, out, 2, axis);
  EXPECT_EQ(std::vector<uint8_t>(out, out + 6), (std::vector<uint8_t>{11, 21, 31, 6, 11, 143}));
}

}  // namespace
}  // namespace framelift
