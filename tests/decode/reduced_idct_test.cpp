// The reduced inverse DCT kernels: every SIMD path byte for byte against the reference (random and
// extreme blocks, guarded destinations, the block left zero), and the reference against the full
// inverse DCT followed by a box filter, to the accuracy that docs/reduced_idct.md states.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dsp/dsp_path.h"
#include "dsp/dsp_tables.h"
#include "dsp/idct_dsp.h"
#include "decode/decoder_seam.h"
#include "decode/picture_decoder.h"
#include "support/xorshift.h"

namespace framelift {
namespace {

constexpr int kGuard = 32;
constexpr uint8_t kGuardByte = 0xA5;
constexpr ptrdiff_t kStride = 13;  // odd, so that no kernel may assume an aligned row

ReducedIdctDsp ReducedOf(DspPath path) {
  EXPECT_TRUE(ForceDspPath(path));
  const ReducedIdctDsp dsp = GetReducedIdctDsp();
  ForceDspPath(DspPath::kBest);
  return dsp;
}

// The kernel's samples for `in`, with the destination's guard bytes and the cleared block checked.
std::vector<uint8_t> RunKernel(ReducedPutFn put, int shift, const int16_t in[64], const std::string& what) {
  const int n = 8 >> shift;
  std::vector<uint8_t> plane(kGuard + kStride * 8 + kGuard, kGuardByte);
  alignas(16) int16_t storage[65];
  int16_t* const block = storage + 1;  // one int16 off 16-byte alignment
  std::memcpy(block, in, 64 * sizeof(int16_t));
  put(plane.data() + kGuard, kStride, block);
  std::vector<uint8_t> samples;
  for (size_t i = 0; i < plane.size(); ++i) {
    const ptrdiff_t at = static_cast<ptrdiff_t>(i) - kGuard;
    const bool inside = at >= 0 && at / kStride < n && at % kStride < n;
    if (inside) {
      samples.push_back(plane[i]);
    } else {
      EXPECT_EQ(plane[i], kGuardByte) << what << ": written outside the samples at " << at;
    }
  }
  for (int k = 0; k < 64; ++k) EXPECT_EQ(block[k], 0) << what << ": block not cleared at " << k;
  return samples;
}

// Blocks of the kinds a kernel must take: random values of several ranges in the low-frequency
// corner, or anywhere, the 16-bit ends, and single coefficients.
std::vector<std::vector<int16_t>> TestBlocks() {
  std::vector<std::vector<int16_t>> blocks;
  uint32_t state = 0x9E3779B9u;
  const int32_t ranges[] = {4, 64, 2048, 8192, 32768};
  for (int i = 0; i < 4000; ++i) {
    std::vector<int16_t> b(64, 0);
    const int32_t range = ranges[i % 5];
    const int corner = 1 + (i / 5) % 8;  // coefficients in rows and columns 0..corner-1
    for (int r = 0; r < corner; ++r)
      for (int c = 0; c < corner; ++c)
        if (framelift_test::Next(state) % 3 != 0)
          b[8 * r + c] = static_cast<int16_t>(static_cast<int32_t>(framelift_test::Next(state) % (2 * range)) - range);
    blocks.push_back(b);
  }
  for (const int16_t v : {int16_t{-32768}, int16_t{32767}, int16_t{-2048}, int16_t{2047}}) {
    blocks.push_back(std::vector<int16_t>(64, v));
    for (int k = 0; k < 64; ++k) {
      std::vector<int16_t> b(64, 0);
      b[k] = v;
      blocks.push_back(b);
    }
  }
  for (int dc = -2048; dc <= 2047; ++dc) {
    std::vector<int16_t> b(64, 0);
    b[0] = static_cast<int16_t>(dc);
    blocks.push_back(b);
  }
  return blocks;
}

class ReducedIdctKernelTest : public ::testing::TestWithParam<DspPath> {
 protected:
  void SetUp() override {
    if (!DspPathAvailable(GetParam())) {
      GTEST_SKIP() << DspPathName(GetParam()) << ": not built, or this CPU does not run it";
    }
  }
  void TearDown() override { ForceDspPath(DspPath::kBest); }
};

TEST_P(ReducedIdctKernelTest, EveryFactorMatchesTheReferenceByteForByte) {
  const ReducedIdctDsp reference = ReducedOf(DspPath::kReference);
  const ReducedIdctDsp tested = ReducedOf(GetParam());
  const std::vector<std::vector<int16_t>> blocks = TestBlocks();
  for (int shift = 1; shift <= kReducedShifts; ++shift) {
    for (size_t i = 0; i < blocks.size(); ++i) {
      const std::string what = "factor " + std::to_string(1 << shift) + ", block " + std::to_string(i);
      const std::vector<uint8_t> expected = RunKernel(reference.put[shift - 1], shift, blocks[i].data(), what);
      ASSERT_EQ(RunKernel(tested.put[shift - 1], shift, blocks[i].data(), what), expected)
          << what << ": " << ::testing::PrintToString(blocks[i]);
    }
  }
}

std::string PathName(const ::testing::TestParamInfo<DspPath>& info) { return DspPathName(info.param); }

INSTANTIATE_TEST_SUITE_P(Paths, ReducedIdctKernelTest, ::testing::Values(DspPath::kSse2, DspPath::kAvx2), PathName);

// The full transform put over mid-grey, then each factor x factor box averaged (rounded).
std::vector<int> FullThenBox(const int16_t in[64], int shift, const int16_t* idctClip) {
  int16_t block[64];
  std::memcpy(block, in, sizeof block);
  InverseDctC(block, idctClip);
  const int f = 1 << shift, n = 8 >> shift;
  std::vector<int> out;
  for (int m = 0; m < n; ++m)
    for (int k = 0; k < n; ++k) {
      int sum = 0;
      for (int y = 0; y < f; ++y)
        for (int x = 0; x < f; ++x) sum += std::min(255, std::max(0, block[8 * (f * m + y) + f * k + x] + 128));
      out.push_back((sum + f * f / 2) >> (2 * shift));
    }
  return out;
}

// Blocks whose coefficients all lie in the grid's frequencies, at sample values that do not clip:
// the reduced samples are the box-filtered full transform within one level (the two transforms
// round differently; docs/reduced_idct.md has the distribution). A block of the DC alone gives
// exactly the full transform's flat value at factor 8.
TEST(ReducedIdctAccuracyTest, LowFrequencyBlocksMatchTheFullTransformBoxFilteredWithinOne) {
  framelift_test::DecoderSeam decoder;  // its idctClip table
  const ReducedIdctDsp reference = ReducedOf(DspPath::kReference);
  uint32_t state = 0x1234567u;
  for (int shift = 1; shift <= kReducedShifts; ++shift) {
    const int n = 8 >> shift;
    int worst = 0;
    for (int i = 0; i < 20000; ++i) {
      int16_t in[64] = {};
      in[0] = static_cast<int16_t>(static_cast<int32_t>(framelift_test::Next(state) % 1200) - 600);
      const int32_t range = 8 << (i % 7);
      for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c)
          if (r + c > 0) in[8 * r + c] = static_cast<int16_t>(static_cast<int32_t>(framelift_test::Next(state) % (2 * range)) - range);
      int16_t full[64];
      std::memcpy(full, in, sizeof full);
      InverseDctC(full, decoder.IdctClip());
      bool clips = false;
      for (const int16_t v : full) clips = clips || v + 128 < 0 || v + 128 > 255;
      if (clips) continue;
      const std::vector<int> expected = FullThenBox(in, shift, decoder.IdctClip());
      uint8_t plane[64];
      int16_t block[64];
      std::memcpy(block, in, sizeof block);
      reference.put[shift - 1](plane, 8, block);
      for (int m = 0; m < n; ++m)
        for (int k = 0; k < n; ++k) worst = std::max(worst, std::abs(plane[8 * m + k] - expected[n * m + k]));
    }
    EXPECT_LE(worst, 1) << "factor " << (1 << shift);
  }
  for (int dc = -4096; dc <= 4095; ++dc) {
    int16_t in[64] = {}, block[64] = {};
    in[0] = block[0] = static_cast<int16_t>(dc);
    uint8_t sample = 0;
    reference.put[2](&sample, 1, block);
    EXPECT_EQ(sample, FullThenBox(in, 3, decoder.IdctClip())[0]) << "DC " << dc;
  }
}

}  // namespace
}  // namespace framelift
