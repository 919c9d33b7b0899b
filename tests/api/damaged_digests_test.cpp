// Truncated and corrupted corpus streams through the C interface: each case must give exactly the
// result recorded in tests/data/damaged_digests.txt (null, or a bitmap with that digest). The
// table was recorded with the ring-buffer reader reading every slice, so any change to how slices
// are read (where a slice ends, what a read past the end yields, which status it leaves) shows here.
// The cases cut streams inside slices at many byte and bit positions, flip bits, and plant start-code
// prefixes and zero runs inside slice data.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "framelift.h"
#include "support/test_files.h"
#include "support/xorshift.h"

namespace framelift_test {
namespace {

// MPEG-1 and MPEG-2 streams, intra and predicted pictures, frame and field pictures, 4:2:0 and 4:2:2.
const char* const kStreams[] = {
    "first_m1_cif_ipb_30.m1v", "m1_cif_hq.m1v", "first_m2_tools.m2v", "first_m2_422.m2v",
    "m2_odd_350x286.m2v",      "me_fields_16x8.m2v",
};


std::string Digest(const std::vector<uint8_t>& stream) {
  const std::vector<uint8_t> input = HostBuffer(stream);
  int16_t aspect = -1;
  void* block = FrameliftEx(input.data(), static_cast<uint32_t>(stream.size()), &aspect);
  if (block == nullptr) return "null";
  char text[64];
  std::snprintf(text, sizeof text, "%d %lu %016llx", aspect, static_cast<unsigned long>(GlobalSize(block)),
                static_cast<unsigned long long>(Fnv1a64(GlobalLock(block), GlobalSize(block))));
  GlobalFree(block);
  return text;
}

// Every case of one stream as "stream case" -> digest line.
void AddCases(const std::string& name, const std::vector<uint8_t>& stream,
              std::vector<std::pair<std::string, std::string>>& out) {
  const size_t size = stream.size();
  // Cuts spread over the whole stream, each at three neighbouring bytes.
  for (size_t i = 1; i <= 40; ++i) {
    for (size_t d = 0; d < 3; ++d) {
      const size_t cut = size * i / 41 + d;
      if (cut >= size) continue;
      out.emplace_back(name + " cut " + std::to_string(cut),
                       Digest(std::vector<uint8_t>(stream.begin(), stream.begin() + cut)));
    }
  }
  // Every cut among the last 24 bytes: the end of the data inside the last slice.
  for (size_t back = 1; back <= 24 && back < size; ++back) {
    const size_t cut = size - back;
    out.emplace_back(name + " cut " + std::to_string(cut),
                     Digest(std::vector<uint8_t>(stream.begin(), stream.begin() + cut)));
  }
  // Damage past the first 64 bytes (the sequence header stays readable).
  uint32_t state = 0x9E3779B9u ^ static_cast<uint32_t>(size);
  for (int i = 0; i < 60; ++i) {
    std::vector<uint8_t> damaged = stream;
    const size_t at = 64 + Next(state) % (size - 64 - 8);
    const uint32_t kind = Next(state) % 4;
    std::string what;
    if (kind == 0) {  // one bit flipped
      damaged[at] ^= static_cast<uint8_t>(1u << (Next(state) % 8));
      what = "flip";
    } else if (kind == 1) {  // four random bytes
      for (int k = 0; k < 4; ++k) damaged[at + k] = static_cast<uint8_t>(Next(state));
      what = "bytes";
    } else if (kind == 2) {  // a start-code prefix and a random code inside the data
      damaged[at] = 0;
      damaged[at + 1] = 0;
      damaged[at + 2] = 1;
      damaged[at + 3] = static_cast<uint8_t>(Next(state));
      what = "startcode";
    } else {  // a run of zero bytes
      for (int k = 0; k < 6; ++k) damaged[at + k] = 0;
      what = "zeros";
    }
    out.emplace_back(name + " " + what + " " + std::to_string(at), Digest(damaged));
  }
}

// One test per stream, so that they run in parallel.
class DamagedDigestsTest : public ::testing::TestWithParam<const char*> {};

TEST_P(DamagedDigestsTest, EveryDamagedStreamGivesTheRecordedResult) {
  const std::string name = GetParam();
  std::map<std::string, std::string> expected;
  {
    std::ifstream in(DataPath("damaged_digests.txt"));
    ASSERT_TRUE(in.good()) << "tests/data/damaged_digests.txt missing";
    for (std::string line; std::getline(in, line);) {
      if (line.rfind(name + " ", 0) != 0) continue;
      const size_t bar = line.find(" = ");
      if (bar != std::string::npos) expected[line.substr(0, bar)] = line.substr(bar + 3);
    }
  }
  std::vector<uint8_t> stream;
  ASSERT_TRUE(ReadFile(DataPath("corpus/" + name), stream)) << name;
  std::vector<std::pair<std::string, std::string>> actual;
  AddCases(name, stream, actual);
  // The results of this run, for recording a new table when the damage cases change.
  std::ofstream record("damaged_digests." + name + ".actual.txt");
  for (const auto& c : actual) record << c.first << " = " << c.second << "\n";

  size_t checked = 0;
  for (const auto& c : actual) {
    const auto found = expected.find(c.first);
    if (found == expected.end()) {
      ADD_FAILURE() << "no recorded result for " << c.first;
      continue;
    }
    EXPECT_EQ(found->second, c.second) << c.first;
    ++checked;
  }
  EXPECT_EQ(checked, expected.size()) << "the table lists cases this test no longer runs";
}

INSTANTIATE_TEST_SUITE_P(Corpus, DamagedDigestsTest, ::testing::ValuesIn(kStreams));

}  // namespace
}  // namespace framelift_test
