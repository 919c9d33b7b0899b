// The sequence header scan, which jumps from start code to start code inside a piece, against the
// plain definition: 00 00 01 B3 somewhere in all the bytes pushed so far, whatever the cuts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "dsp/dsp_path.h"
#include "media/sequence_header_scan.h"

namespace framelift::media {
namespace {

using Bytes = std::vector<uint8_t>;

bool HoldsSequenceHeader(const Bytes& stream, size_t end) {
  const uint8_t code[] = {0x00, 0x00, 0x01, 0xB3};
  return std::search(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(end), code, code + 4) !=
         stream.begin() + static_cast<std::ptrdiff_t>(end);
}

// Pushes `stream` cut before each offset of `cuts` (ascending), checking Found() after each piece.
void ExpectLikeReference(const Bytes& stream, const std::vector<size_t>& cuts) {
  SequenceHeaderScan scan;
  size_t from = 0;
  for (size_t i = 0; i <= cuts.size(); ++i) {
    const size_t to = i < cuts.size() ? cuts[i] : stream.size();
    scan.Push(stream.data() + from, to - from);
    ASSERT_EQ(scan.Found(), HoldsSequenceHeader(stream, to)) << "piece " << i << " ends at " << to;
    from = to;
  }
}

// Every way of cutting `stream` in three pieces (empty pieces included).
void ExpectLikeReferenceAtEveryCut(const Bytes& stream) {
  for (size_t first = 0; first <= stream.size(); ++first) {
    for (size_t second = first; second <= stream.size(); ++second) {
      SCOPED_TRACE(testing::Message() << "cuts " << first << ", " << second);
      ExpectLikeReference(stream, {first, second});
      if (testing::Test::HasFatalFailure()) return;
    }
  }
}

// Runs `check` on each start-code kernel path the CPU has.
template <typename Check>
void OnEveryPath(Check check) {
  for (DspPath path : {DspPath::kReference, DspPath::kSse2, DspPath::kAvx2}) {
    if (!DspPathAvailable(path)) continue;
    SCOPED_TRACE(DspPathName(path));
    ASSERT_TRUE(ForceDspPath(path));
    check();
    ForceDspPath(DspPath::kBest);
    if (testing::Test::HasFatalFailure()) return;
  }
}

struct ScanCase {
  const char* name;
  Bytes stream;
};

// Headers and near misses between filler bytes, long enough that a piece may take the jump.
const ScanCase kCases[] = {
    {"header", {0x55, 0x55, 0x55, 0x55, 0x55, 0x00, 0x00, 0x01, 0xB3, 0x55, 0x55, 0x55, 0x55}},
    {"header first", {0x00, 0x00, 0x01, 0xB3, 0x55, 0x55, 0x55, 0x55, 0x55}},
    {"header last", {0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x00, 0x00, 0x01, 0xB3}},
    {"extra zeros", {0x55, 0x55, 0x55, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0xB3, 0x55, 0x55}},
    {"after another code", {0x55, 0x00, 0x00, 0x01, 0xB5, 0x00, 0x00, 0x01, 0xB3, 0x55, 0x55, 0x55}},
    {"code byte is a prefix zero", {0x55, 0x00, 0x00, 0x01, 0x00, 0x00, 0x01, 0xB3, 0x55, 0x55, 0x55}},
    {"other code", {0x55, 0x55, 0x55, 0x00, 0x00, 0x01, 0xB2, 0x55, 0x55, 0x55, 0x55, 0x55}},
    {"one zero", {0x55, 0x55, 0x55, 0x55, 0x00, 0x01, 0xB3, 0x55, 0x55, 0x55, 0x55, 0x55}},
    {"broken prefix", {0x55, 0x55, 0x55, 0x00, 0x00, 0x02, 0xB3, 0x00, 0x01, 0xB3, 0x55, 0x55}},
    {"prefix at the end", {0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x00, 0x00, 0x01}},
    {"B3 without prefix", {0xB3, 0x01, 0x00, 0xB3, 0x00, 0x01, 0x00, 0xB3, 0x01, 0xB3}},
};

class SequenceHeaderScanCaseTest : public testing::TestWithParam<ScanCase> {};

TEST_P(SequenceHeaderScanCaseTest, FindsWhatTheByteSearchFindsAtEveryCut) {
  OnEveryPath([] { ExpectLikeReferenceAtEveryCut(GetParam().stream); });
}

INSTANTIATE_TEST_SUITE_P(Cases, SequenceHeaderScanCaseTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<ScanCase>& info) {
                           std::string name = info.param.name;
                           std::replace(name.begin(), name.end(), ' ', '_');
                           return name;
                         });

// Streams of mostly 00, 01 and B3 (so prefixes, codes and near misses are everywhere) cut in
// random pieces, some of them far longer than the bytes looked at one by one.
TEST(SequenceHeaderScanTest, RandomStreamsInRandomPiecesLikeTheByteSearch) {
  OnEveryPath([] {
    std::mt19937 random(20270102);
    const uint8_t common[] = {0x00, 0x00, 0x00, 0x01, 0xB3, 0xB5};
    for (int n = 0; n < 3000; ++n) {
      Bytes stream(random() % 300);
      for (uint8_t& b : stream) b = random() % 4 != 0 ? common[random() % 6] : static_cast<uint8_t>(random());
      std::vector<size_t> cuts;
      const size_t longest = random() % 2 != 0 ? 8 : 120;
      for (size_t at = random() % longest; at < stream.size(); at += random() % longest) cuts.push_back(at);
      SCOPED_TRACE(testing::Message() << "case " << n);
      ExpectLikeReference(stream, cuts);
      if (testing::Test::HasFatalFailure()) return;
    }
  });
}

}  // namespace
}  // namespace framelift::media
