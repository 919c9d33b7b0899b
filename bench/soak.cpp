// Soak run: many calls of the shared library over the corpus, good and damaged inputs mixed
// (truncated, bytes flipped), some cancelled at a random moment by another thread, with the
// resident memory printed at intervals. A library that keeps anything between calls, or leaks on
// some path, shows a resident size that grows with the calls.
//
//   framelift_soak [--calls N] [--threads T] [--every K] [CORPUS_DIR]
//
// Defaults: 100000 calls, 1 thread, a line every 5000 calls, the fixtures of tests/data/corpus.
// Not a test: nothing here is timed against a limit. Exit status 1 on a usage error or when no
// stream could be read.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "framelift.h"
#include "framelift_planes.h"

namespace {

struct Options {
  long calls = 100000;
  int threads = 1;
  long every = 5000;
  std::string corpus = FRAMELIFT_TEST_DATA_DIR "/corpus";
};

// Resident set size in KiB, from the second field of /proc/self/statm (pages).
long ResidentKiB() {
  std::FILE* f = std::fopen("/proc/self/statm", "r");
  if (f == nullptr) return -1;
  long size = 0, resident = 0;
  const int n = std::fscanf(f, "%ld %ld", &size, &resident);
  std::fclose(f);
  return n == 2 ? resident * (sysconf(_SC_PAGESIZE) / 1024) : -1;
}

std::vector<std::vector<uint8_t>> ReadCorpus(const std::string& dir) {
  std::vector<std::string> paths;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(dir, error))
    if (entry.is_regular_file() && entry.path().extension() != ".gz") paths.push_back(entry.path().string());
  std::sort(paths.begin(), paths.end());
  std::vector<std::vector<uint8_t>> streams;
  for (const std::string& path : paths) {
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!bytes.empty()) streams.push_back(std::move(bytes));
  }
  return streams;
}

// A cancel flag for every call in flight, one slot per thread; the canceller thread sets one at a
// random moment. A slot is reused only after its call has ended and the canceller has let it go.
struct CancelSlots {
  explicit CancelSlots(int threads) : flags(static_cast<size_t>(threads) * 64), armed(threads) {}
  std::vector<int32_t> flags;  // 64 bytes apart, touched only with atomic operations
  std::vector<std::atomic<int>> armed;
  std::atomic<bool> done{false};
  int32_t* Flag(int thread) { return &flags[static_cast<size_t>(thread) * 64]; }
};

void Canceller(CancelSlots& slots, int threads) {
  std::mt19937 random(99);
  while (!slots.done.load(std::memory_order_relaxed)) {
    const int t = static_cast<int>(random() % static_cast<uint32_t>(threads));
    int expected = 1;
    // Taking the slot (1 -> 2) keeps the worker from reusing it until the store is made (2 -> 0).
    if (slots.armed[t].compare_exchange_strong(expected, 2)) {
      std::this_thread::sleep_for(std::chrono::microseconds(random() % 3000));
      __atomic_store_n(slots.Flag(t), 1, __ATOMIC_RELAXED);
      slots.armed[t].store(0);
    } else {
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  }
}

struct Totals {
  std::atomic<long> calls{0};
  std::atomic<long> pictures{0};
  std::atomic<long> nulls{0};
  std::atomic<long> planes{0};
};

void Worker(int thread, const Options& options, const std::vector<std::vector<uint8_t>>& streams,
            CancelSlots& slots, Totals& totals, long count, std::mutex& print,
            std::chrono::steady_clock::time_point start) {
  std::mt19937_64 random(0x5eed0000u + static_cast<uint64_t>(thread));
  std::vector<uint8_t> input;
  for (long i = 0; i < count; ++i) {
    const std::vector<uint8_t>& stream = streams[random() % streams.size()];
    size_t length = stream.size();
    const uint32_t damage = static_cast<uint32_t>(random() % 8);  // 0-3 good, 4-5 cut, 6-7 flipped
    if (damage == 4 || damage == 5) length = static_cast<size_t>(random() % (stream.size() + 1));
    int32_t* flag = slots.Flag(thread);
    const uint32_t cancel = static_cast<uint32_t>(random() % 16);  // 0 set before, 1-2 set during
    __atomic_store_n(flag, cancel == 0 ? 1 : 0, __ATOMIC_RELAXED);
    const int32_t* passed = cancel <= 2 || random() % 2 == 0 ? flag : nullptr;

    input.resize(sizeof(passed) + length);
    std::memcpy(input.data(), &passed, sizeof(passed));
    std::memcpy(input.data() + sizeof(passed), stream.data(), length);
    if ((damage == 6 || damage == 7) && length > 0) {
      const int flips = 1 + static_cast<int>(random() % 8);
      for (int f = 0; f < flips; ++f)
        input[sizeof(passed) + random() % length] ^= static_cast<uint8_t>(1u << (random() % 8));
    }

    if (cancel == 1 || cancel == 2) slots.armed[thread].store(1);
    if (random() % 8 == 0) {
      const framelift::DecodedPicture p =
          framelift::DecodeLastPicture(input.data() + sizeof(passed), length, passed);
      totals.planes.fetch_add(1, std::memory_order_relaxed);
      (p.ok ? totals.pictures : totals.nulls).fetch_add(1, std::memory_order_relaxed);
    } else {
      void* block = FrameliftEx(input.data(), static_cast<uint32_t>(length), nullptr);
      (block != nullptr ? totals.pictures : totals.nulls).fetch_add(1, std::memory_order_relaxed);
      GlobalFree(block);
    }
    // Let the slot go; if the canceller holds it, wait for its store before the next call.
    int expected = 1;
    if (!slots.armed[thread].compare_exchange_strong(expected, 0)) {
      while (slots.armed[thread].load() == 2) std::this_thread::yield();
    }

    const long done = totals.calls.fetch_add(1) + 1;
    if (done % options.every == 0) {
      const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      std::lock_guard<std::mutex> lock(print);
      std::printf("%8ld calls  %7.1f s  resident %7ld KiB  %7.0f calls/s\n", done, seconds, ResidentKiB(),
                  done / seconds);
      std::fflush(stdout);
    }
  }
}

bool ParseOptions(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&](long& out) {
      if (i + 1 >= argc) return false;
      char* end = nullptr;
      out = std::strtol(argv[++i], &end, 10);
      return end != nullptr && *end == 0 && out > 0;
    };
    long n = 0;
    if (arg == "--calls") {
      if (!value(options.calls)) return false;
    } else if (arg == "--threads") {
      if (!value(n) || n > 256) return false;
      options.threads = static_cast<int>(n);
    } else if (arg == "--every") {
      if (!value(options.every)) return false;
    } else if (!arg.empty() && arg[0] != '-') {
      options.corpus = arg;
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, options)) {
    std::fprintf(stderr, "usage: framelift_soak [--calls N] [--threads T] [--every K] [CORPUS_DIR]\n");
    return 1;
  }
  const std::vector<std::vector<uint8_t>> streams = ReadCorpus(options.corpus);
  if (streams.empty()) {
    std::fprintf(stderr, "framelift_soak: no streams in %s\n", options.corpus.c_str());
    return 1;
  }
  const long firstResident = ResidentKiB();
  std::printf("%zu streams, %ld calls on %d thread(s); resident before the first call %ld KiB\n",
              streams.size(), options.calls, options.threads, firstResident);

  CancelSlots slots(options.threads);
  Totals totals;
  std::mutex print;
  const auto start = std::chrono::steady_clock::now();
  std::thread canceller(Canceller, std::ref(slots), options.threads);
  std::vector<std::thread> workers;
  const long share = options.calls / options.threads;
  for (int t = 0; t < options.threads; ++t) {
    const long count = t == options.threads - 1 ? options.calls - share * t : share;
    workers.emplace_back(Worker, t, std::cref(options), std::cref(streams), std::ref(slots), std::ref(totals),
                         count, std::ref(print), start);
  }
  for (std::thread& w : workers) w.join();
  slots.done.store(true);
  canceller.join();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("done: %ld calls (%ld pictures, %ld null, %ld through the planes call) in %.1f s, %.0f calls/s\n",
              totals.calls.load(), totals.pictures.load(), totals.nulls.load(), totals.planes.load(), seconds,
              totals.calls.load() / seconds);
  std::printf("resident: %ld KiB before the first call, %ld KiB after the last\n", firstResident, ResidentKiB());
  return 0;
}
