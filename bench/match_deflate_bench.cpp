// The PNG writer's deflates on one thread: runs only, matches, and zlib's level 4 with the
// filtered-data strategy (which the matches mode used before), each over a picture's
// Paeth-filtered rows cut into the writer's bands (each band primed with the 32 KiB before it).
// The picture is the tool's own, from a stream named by FRAMELIFT_PNG_BENCH_STREAM (default: the
// 1920 x 1080 corpus stream); the "bytes" counter is the joined stream's size.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fast_deflate.h"
#include "framelift_media.h"
#include "match_deflate.h"
#include "support/test_files.h"

namespace {

constexpr size_t kWindow = 32768;

struct Filtered {
  std::vector<uint8_t> bytes;
  size_t bandBytes = 0;  // the last band may be shorter
};

int Paeth(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return a;
  return pb <= pc ? b : c;
}

// The picture's rows, each as filter type 4 (ISO/IEC 15948 9.2), in the PNG writer's bands:
// whole rows, at least 32 KiB of them, at most 64 bands.
const Filtered& Picture() {
  static const Filtered filtered = [] {
    const char* named = std::getenv("FRAMELIFT_PNG_BENCH_STREAM");
    const std::string path = named != nullptr ? named : std::string(FRAMELIFT_TEST_DATA_DIR) + "/corpus/first_m2_1080_30.m2v";
    FrameliftMediaOptions options;
    FrameliftMediaDefaults(&options, sizeof options);
    options.display_aspect = 0;
    FrameliftImage image{};
    image.struct_size = sizeof image;
    if (FrameliftMediaPictureFromPath(path.c_str(), &options, &image) < 0) {
      std::fprintf(stderr, "match_deflate_bench: no picture from %s: %s\n", path.c_str(), image.message);
      std::exit(1);
    }
    const size_t n = size_t(image.width) * 3, rowBytes = n + 1, height = size_t(image.height);
    Filtered made;
    made.bytes.resize(rowBytes * height);
    const std::vector<uint8_t> zero(n, 0);
    for (size_t y = 0; y < height; ++y) {
      const uint8_t* row = image.pixels + y * size_t(image.stride);
      const uint8_t* prior = y > 0 ? row - image.stride : zero.data();
      uint8_t* out = made.bytes.data() + y * rowBytes;
      out[0] = 4;
      for (size_t i = 0; i < n; ++i) {
        const int predicted = i < 3 ? prior[i] : Paeth(row[i - 3], prior[i], prior[i - 3]);
        out[1 + i] = static_cast<uint8_t>(row[i] - predicted);
      }
    }
    FrameliftImageFree(&image);
    made.bandBytes = rowBytes * std::max<size_t>(1, std::max(kWindow / rowBytes, (height + 63) / 64));
    return made;
  }();
  return filtered;
}

size_t DeflateZlib(const uint8_t* data, size_t history, size_t length, bool last, uint8_t* out, size_t room) {
  z_stream z{};
  if (deflateInit2(&z, 4, Z_DEFLATED, -15, 8, Z_FILTERED) != Z_OK) return 0;
  const size_t window = std::min(history, kWindow);
  if (window > 0) deflateSetDictionary(&z, data - window, static_cast<uInt>(window));
  z.next_in = const_cast<Bytef*>(data);
  z.avail_in = static_cast<uInt>(length);
  z.next_out = out;
  z.avail_out = static_cast<uInt>(room);
  deflate(&z, last ? Z_FINISH : Z_SYNC_FLUSH);
  const size_t written = z.total_out;
  deflateEnd(&z);
  return written;
}

enum Deflater { kRuns, kMatches, kZlib4 };

void BM_DeflateBands(benchmark::State& state) {
  const Filtered& picture = Picture();
  const uint8_t* const data = picture.bytes.data();
  const size_t total = picture.bytes.size();
  std::vector<uint8_t> out(framelift_cli::DeflateMatchesBound(picture.bandBytes) + picture.bandBytes / 256 + 1024);
  size_t bytes = 0;
  for (auto _ : state) {
    bytes = 0;
    for (size_t at = 0; at < total; at += picture.bandBytes) {
      const size_t length = std::min(picture.bandBytes, total - at);
      const bool last = at + length == total;
      switch (state.range(0)) {
        case kRuns: bytes += framelift_cli::DeflateRuns(data + at, length, last, out.data()); break;
        case kMatches: bytes += framelift_cli::DeflateMatches(data + at, at, length, last, out.data()); break;
        default: bytes += DeflateZlib(data + at, at, length, last, out.data(), out.size()); break;
      }
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes"] = static_cast<double>(bytes);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * total));
}

BENCHMARK(BM_DeflateBands)->ArgName("runs0_matches1_zlib4")->DenseRange(kRuns, kZlib4)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
