// The conformance table once per kernel path (the reference, SSE2, AVX2, as the CPU runs them):
// every stream's returned block must have the digest recorded in the table, whichever kernels
// decoded it. Paths the CPU or the build lacks are skipped with a message.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "conformance/corpus_cases.h"
#include "dsp/dsp_path.h"
#include "framelift.h"
#include "support/test_files.h"

namespace framelift_test {
namespace {

using framelift::DspPath;

class CorpusPathTest : public ::testing::TestWithParam<DspPath> {
 protected:
  void SetUp() override {
    if (!framelift::DspPathAvailable(GetParam())) {
      GTEST_SKIP() << framelift::DspPathName(GetParam()) << ": not built, or this CPU does not run it";
    }
    ASSERT_TRUE(framelift::ForceDspPath(GetParam()));
  }
  void TearDown() override { framelift::ForceDspPath(DspPath::kBest); }
};

TEST_P(CorpusPathTest, EveryStreamGivesItsRecordedBitmap) {
  for (const CorpusCase& c : kCorpusCases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> stream;
    ASSERT_TRUE(ReadFile(DataPath(std::string("corpus/") + c.name), stream));
    const std::vector<uint8_t> input = HostBuffer(stream);
    void* block = FrameliftEx(input.data(), static_cast<uint32_t>(stream.size()), nullptr);
    ASSERT_EQ(block != nullptr, c.expectBitmap);
    if (block == nullptr) continue;
    const uint64_t digest = Fnv1a64(GlobalLock(block), GlobalSize(block));
    EXPECT_EQ(digest, c.blockDigest) << std::hex << "digest 0x" << digest;
    GlobalUnlock(block);
    GlobalFree(block);
  }
}

INSTANTIATE_TEST_SUITE_P(Paths, CorpusPathTest,
                         ::testing::Values(DspPath::kReference, DspPath::kSse2, DspPath::kAvx2),
                         [](const ::testing::TestParamInfo<DspPath>& info) {
                           return std::string(framelift::DspPathName(info.param));
                         });

}  // namespace
}  // namespace framelift_test
