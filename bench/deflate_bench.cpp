// The runs-only deflate (cli/fast_deflate.h) on the bytes it is given in the tool: the rows of a
// picture after the Paeth filter, cut into bands of whole rows as the PNG writer cuts them. The
// picture is the tool's own, from a stream named by FRAMELIFT_PNG_BENCH_STREAM (default: the
// 1920 x 1080 corpus stream), filtered by the tool's own kernel, as the tool's PNG of it holds them.
// Throughput is of filtered bytes, on one thread, for each way DeflateRuns can take (they write
// the same bytes).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <vector>

#include "bench_picture.h"
#include "fast_deflate.h"

namespace {

// Index 0: 256-pixel thumbnail (display aspect ignored); 1: the whole picture.
const framelift_bench::FilteredRows& Picture(int which) {
  static const std::vector<framelift_bench::FilteredRows> pictures = {
      framelift_bench::PaethBands(framelift_bench::BenchPicture(256, "deflate_bench")),
      framelift_bench::PaethBands(framelift_bench::BenchPicture(0, "deflate_bench"))};
  return pictures[static_cast<size_t>(which)];
}

// The PNG writer's bands, the last ending the stream.
template <size_t (*Deflate)(const uint8_t*, size_t, bool, uint8_t*)>
void BM_DeflateRuns(benchmark::State& state) {
  const framelift_bench::FilteredRows& picture = Picture(static_cast<int>(state.range(0)));
  const size_t bandBytes = picture.bandBytes;
  std::vector<uint8_t> out(framelift_cli::DeflateRunsBound(bandBytes));
  size_t written = 0;
  for (auto _ : state) {
    written = 0;
    for (size_t at = 0; at < picture.bytes.size(); at += bandBytes) {
      const size_t n = std::min(bandBytes, picture.bytes.size() - at);
      written += Deflate(picture.bytes.data() + at, n, at + n == picture.bytes.size(), out.data());
      benchmark::DoNotOptimize(out.data());
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(picture.bytes.size()));
  state.counters["bytes"] = static_cast<double>(written);
}

template <framelift_cli::RunsPath path>
size_t DeflateWith(const uint8_t* data, size_t length, bool last, uint8_t* out) {
  return framelift_cli::DeflateRunsWith(path, data, length, last, out);
}

using framelift_cli::RunsPath;
BENCHMARK_TEMPLATE(BM_DeflateRuns, DeflateWith<RunsPath::kReference>)->ArgName("picture")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_DeflateRuns, DeflateWith<RunsPath::kPortable>)->ArgName("picture")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_DeflateRuns, DeflateWith<RunsPath::kSse2>)->ArgName("picture")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
