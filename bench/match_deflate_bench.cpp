// The PNG writer's deflates on one thread: runs only, matches, and zlib's level 4 with the
// filtered-data strategy (which the matches mode used before), each over a picture's
// Paeth-filtered rows cut into the writer's bands (each band primed with the 32 KiB before it).
// The picture is the tool's own, from a stream named by FRAMELIFT_PNG_BENCH_STREAM (default: the
// 1920 x 1080 corpus stream); the "bytes" counter is the joined stream's size.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <vector>

#include "bench_picture.h"
#include "fast_deflate.h"
#include "match_deflate.h"

namespace {

constexpr size_t kWindow = 32768;

// The whole picture (display aspect ignored).
const framelift_bench::FilteredRows& Picture() {
  static const framelift_bench::FilteredRows filtered =
      framelift_bench::PaethBands(framelift_bench::BenchPicture(0, "match_deflate_bench"));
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
  const framelift_bench::FilteredRows& picture = Picture();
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
