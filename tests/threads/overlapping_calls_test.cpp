// Calls that overlap: 16 threads run every fixture, each in its own order, while another thread
// sets the cancel flags of calls in flight. Every result must equal the one of the same call made
// alone. scripts/check-tsan.sh runs this under ThreadSanitizer, which also sees any state shared
// between calls.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "framelift.h"
#include "framelift_planes.h"
#include "support/test_files.h"

namespace framelift_test {
namespace {

constexpr int kThreads = 16;

struct Fixture {
  std::string name;
  std::vector<uint8_t> stream;
  uint64_t bitmap = 0;  // digest of the serial call's bitmap; 0 for a null result
  uint64_t planes = 0;  // digest of the serial planes call; 0 when it gave no picture
};

uint64_t Digest(const uint8_t* bytes, size_t size, uint64_t hash = 1469598103934665603ull) {
  for (size_t i = 0; i < size; ++i) hash = (hash ^ bytes[i]) * 1099511628211ull;
  return (hash ^ size) | 1;  // never 0, which stands for "no picture"
}

uint64_t BitmapCall(const Fixture& f, const int32_t* cancelFlag) {
  const std::vector<uint8_t> input = HostBuffer(f.stream, cancelFlag);
  void* block = FrameliftEx(input.data(), static_cast<uint32_t>(f.stream.size()), nullptr);
  if (block == nullptr) return 0;
  const uint64_t digest = Digest(static_cast<const uint8_t*>(GlobalLock(block)), GlobalSize(block));
  GlobalFree(block);
  return digest;
}

uint64_t PlanesCall(const Fixture& f) {
  const framelift::DecodedPicture p = framelift::DecodeLastPicture(f.stream.data(), f.stream.size());
  if (!p.ok) return 0;
  uint64_t digest = Digest(p.y.data(), p.y.size());
  digest = Digest(p.cb.data(), p.cb.size(), digest);
  return Digest(p.cr.data(), p.cr.size(), digest);
}

// Every stream under tests/data/corpus, or those named in FRAMELIFT_OVERLAP_FIXTURES (a comma
// separated list, empty for all; scripts/check-tsan.sh picks a quicker subset there).
std::vector<Fixture> LoadFixtures() {
  std::vector<std::string> names;
  const char* chosen = std::getenv("FRAMELIFT_OVERLAP_FIXTURES");
  if (chosen != nullptr && *chosen != 0) {
    std::stringstream list(chosen);
    for (std::string name; std::getline(list, name, ',');)
      if (!name.empty()) names.push_back(name);
  } else {
    for (const auto& entry : std::filesystem::directory_iterator(DataPath("corpus"))) {
      const std::string name = entry.path().filename().string();
      if (entry.is_regular_file() && entry.path().extension() != ".gz") names.push_back(name);
    }
  }
  std::sort(names.begin(), names.end());
  std::vector<Fixture> fixtures;
  for (const std::string& name : names) {
    Fixture f;
    f.name = name;
    EXPECT_TRUE(ReadFile(DataPath("corpus/" + name), f.stream)) << name;
    fixtures.push_back(std::move(f));
  }
  return fixtures;
}

// How a call is made. The cancelled kinds are sound to compare: a flag set before the call ends it
// after the first picture (null); a flag set during the call ends it after the picture in flight
// (null), unless the last picture had already passed its check, in which case the call's result is
// the serial one.
enum class Kind { kNoFlag, kFlagNeverSet, kFlagSetBefore, kFlagSetDuring, kPlanes, kCount };

// The flag of every call has a slot of its own that no other call reuses, so a late store by the
// canceller can never reach a later call. The canceller only ever writes a slot that a worker has
// published for a call in flight.
struct Shared {
  explicit Shared(size_t callsPerThread) : flags(kThreads * callsPerThread, 0), perThread(callsPerThread) {}
  int32_t* Flag(int thread, size_t call) { return &flags[thread * perThread + call]; }

  std::vector<int32_t> flags;  // written and read only with atomic operations while threads run
  size_t perThread;
  std::atomic<int32_t*> inFlight[kThreads] = {};
  std::atomic<bool> done{false};
  std::atomic<int> cancelsSent{0};
};

void Canceller(Shared& shared) {
  std::mt19937 random(2024);
  while (!shared.done.load(std::memory_order_relaxed)) {
    const int thread = static_cast<int>(random() % kThreads);
    int32_t* flag = shared.inFlight[thread].load(std::memory_order_acquire);
    if (flag != nullptr) {
      // Let the call run a little (0 to 2 ms), then cancel it, as a host's other thread would.
      std::this_thread::sleep_for(std::chrono::microseconds(random() % 2000));
      __atomic_store_n(flag, 1, __ATOMIC_RELAXED);
      shared.cancelsSent.fetch_add(1, std::memory_order_relaxed);
    } else {
      std::this_thread::yield();
    }
  }
}

struct Mismatch {
  std::string what;
};

void Worker(int thread, const std::vector<Fixture>& fixtures, Shared& shared, std::vector<Mismatch>& mismatches,
            int& cancelledToNull) {
  std::vector<size_t> order(fixtures.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::mt19937 random(static_cast<uint32_t>(thread) * 7919u + 1u);
  std::shuffle(order.begin(), order.end(), random);
  for (size_t call = 0; call < order.size(); ++call) {
    const Fixture& f = fixtures[order[call]];
    const Kind kind = static_cast<Kind>((static_cast<size_t>(thread) + call) % static_cast<size_t>(Kind::kCount));
    int32_t* flag = shared.Flag(thread, call);
    uint64_t got = 0;
    bool ok = true;
    switch (kind) {
      case Kind::kNoFlag:
        ok = (got = BitmapCall(f, nullptr)) == f.bitmap;
        break;
      case Kind::kFlagNeverSet:
        ok = (got = BitmapCall(f, flag)) == f.bitmap;
        break;
      case Kind::kFlagSetBefore:
        __atomic_store_n(flag, 1, __ATOMIC_RELAXED);
        ok = (got = BitmapCall(f, flag)) == 0;
        break;
      case Kind::kFlagSetDuring:
        shared.inFlight[thread].store(flag, std::memory_order_release);
        got = BitmapCall(f, flag);
        shared.inFlight[thread].store(nullptr, std::memory_order_release);
        ok = got == 0 || got == f.bitmap;
        if (got == 0 && f.bitmap != 0) ++cancelledToNull;
        break;
      case Kind::kPlanes:
        ok = (got = PlanesCall(f)) == f.planes;
        break;
      case Kind::kCount:
        break;
    }
    if (!ok) {
      mismatches.push_back({"thread " + std::to_string(thread) + ", " + f.name + ", call kind " +
                            std::to_string(static_cast<int>(kind)) + ": result differs from the serial call"});
    }
  }
}

TEST(OverlappingCalls, SixteenThreadsGiveTheSerialResults) {
  std::vector<Fixture> fixtures = LoadFixtures();
  ASSERT_FALSE(fixtures.empty());
  int pictures = 0;
  for (Fixture& f : fixtures) {
    f.bitmap = BitmapCall(f, nullptr);
    f.planes = PlanesCall(f);
    pictures += f.bitmap != 0;
    // The planes and the bitmap come from the same decode: both or neither.
    EXPECT_EQ(f.bitmap != 0, f.planes != 0) << f.name;
  }
  ASSERT_GT(pictures, 0);

  Shared shared(fixtures.size());
  std::vector<std::vector<Mismatch>> mismatches(kThreads);
  std::vector<int> cancelledToNull(kThreads, 0);
  std::thread canceller(Canceller, std::ref(shared));
  std::vector<std::thread> workers;
  for (int t = 0; t < kThreads; ++t)
    workers.emplace_back(Worker, t, std::cref(fixtures), std::ref(shared), std::ref(mismatches[t]),
                         std::ref(cancelledToNull[t]));
  for (std::thread& w : workers) w.join();
  shared.done.store(true, std::memory_order_relaxed);
  canceller.join();

  for (const std::vector<Mismatch>& list : mismatches)
    for (const Mismatch& m : list) ADD_FAILURE() << m.what;
  int nulls = 0;
  for (int n : cancelledToNull) nulls += n;
  std::printf("%zu fixtures x %d threads; %d cancels sent, %d calls cancelled in flight\n", fixtures.size(),
              kThreads, shared.cancelsSent.load(), nulls);
}

}  // namespace
}  // namespace framelift_test
