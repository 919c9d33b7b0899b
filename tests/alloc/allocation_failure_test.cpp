// Every allocation of a call failing in turn (built with -DFRAMELIFT_ALLOC_FAILURE_HOOK=ON; run
// under AddressSanitizer and LeakSanitizer by scripts/check-alloc-failure.sh). For n = 1, 2, ...
// the n-th allocation of the call fails, until a call makes fewer than n allocations: each call must
// give null or exactly the picture of the unfailed call, and the next call must succeed. A leak on
// any of these paths is reported when the process ends.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "framelift.h"
#include "framelift_planes.h"
#include "platform/allocation.h"
#include "status.h"
#include "support/test_files.h"

namespace framelift_test {
namespace {

namespace hook = framelift::alloc_hook;

// Intra only, predicted, field pictures with B pictures, 4:2:2, 4:4:4, a program stream.
const char* const kFixtures[] = {
    "m1_cif_1pic.m1v", "m1_sif_ippp.m1v", "me_fields_16x8.m2v",
    "first_m2_422.m2v", "me_frames444.m2v", "m2_ps.mpg",
};

// The C interface: the returned block's bytes, empty for null.
std::vector<uint8_t> Bitmap(const std::vector<uint8_t>& input, size_t length) {
  void* block = FrameliftEx(input.data(), static_cast<uint32_t>(length), nullptr);
  if (block == nullptr) return {};
  const uint8_t* bytes = static_cast<const uint8_t*>(GlobalLock(block));
  std::vector<uint8_t> copy(bytes, bytes + GlobalSize(block));
  GlobalFree(block);
  return copy;
}

// The planes interface: the three planes one after the other, empty when no picture came.
std::vector<uint8_t> Planes(const std::vector<uint8_t>& stream, framelift::StatusCode* status = nullptr) {
  const framelift::DecodedPicture p = framelift::DecodeLastPicture(stream.data(), stream.size());
  if (status != nullptr) *status = p.status;
  if (!p.ok) return {};
  std::vector<uint8_t> all(p.y);
  all.insert(all.end(), p.cb.begin(), p.cb.end());
  all.insert(all.end(), p.cr.begin(), p.cr.end());
  return all;
}

// Runs `call` with the n-th allocation failing for n = 1, 2, ... until a run reaches no failure;
// returns the number of failure points tried. `call` returns the result, empty for none.
template <typename Call>
int EveryFailurePoint(const char* name, const char* interface, Call call) {
  hook::Arm(0);
  const std::vector<uint8_t> expected = call();
  const int64_t allocations = hook::Count();
  EXPECT_FALSE(expected.empty()) << name << " " << interface;
  int tried = 0;
  for (int64_t n = 1;; ++n) {
    hook::Arm(n);
    const std::vector<uint8_t> got = call();
    const bool hit = hook::Hit();
    hook::Arm(0);
    if (!hit) {
      // Past the last allocation: the run is an unfailed one.
      EXPECT_EQ(n, allocations + 1) << name << " " << interface << ": the allocation count changed";
      EXPECT_TRUE(got == expected) << name << " " << interface;
      break;
    }
    ++tried;
    EXPECT_TRUE(got.empty() || got == expected)
        << name << " " << interface << ": allocation " << n << " failed and the result is neither null nor the picture";
    EXPECT_TRUE(call() == expected) << name << " " << interface << ": the call after failure " << n << " differs";
  }
  return tried;
}

TEST(AllocationFailure, EveryAllocationOfACallFailsInTurn) {
  int total = 0;
  for (const char* name : kFixtures) {
    std::vector<uint8_t> stream;
    ASSERT_TRUE(ReadFile(DataPath(std::string("corpus/") + name), stream)) << name;
    const std::vector<uint8_t> input = HostBuffer(stream);
    const int c = EveryFailurePoint(name, "FrameliftEx", [&] { return Bitmap(input, stream.size()); });
    const int p = EveryFailurePoint(name, "DecodeLastPicture", [&] { return Planes(stream); });
    EXPECT_GT(c, 0) << name;
    EXPECT_GT(p, 0) << name;
    std::printf("%-22s %3d failure points through FrameliftEx, %3d through DecodeLastPicture\n", name, c, p);
    total += c + p;
  }
  std::printf("%d failure points tried\n", total);
}

// The planes call's last allocation is the block it returns the planes in: refused, the call
// reports out of memory.
TEST(AllocationFailure, PlanesCallReportsOutOfMemory) {
  std::vector<uint8_t> stream;
  ASSERT_TRUE(ReadFile(DataPath("corpus/m1_cif_1pic.m1v"), stream));
  hook::Arm(0);
  Planes(stream);
  const int64_t allocations = hook::Count();
  hook::Arm(allocations);
  framelift::StatusCode status = 0;
  EXPECT_TRUE(Planes(stream, &status).empty());
  EXPECT_TRUE(hook::Hit());
  EXPECT_EQ(status, framelift::kNoMemory);
  hook::Arm(0);
}

}  // namespace
}  // namespace framelift_test
