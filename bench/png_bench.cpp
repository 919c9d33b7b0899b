// The tool's PNG encoding: time and file size per deflate mode and row filter, on a 256-pixel
// thumbnail and on the whole picture. The picture is the tool's own, from a stream named by
// FRAMELIFT_PNG_BENCH_STREAM (default: the 1920 x 1080 corpus stream).
#include <benchmark/benchmark.h>

#include <cstddef>
#include <string>
#include <vector>

#include "bench_picture.h"
#include "image_writers.h"

namespace {

using framelift_cli::PngChoice;
using framelift_cli::PngDeflate;
using framelift_cli::PngFilters;

// Index 0: 256-pixel thumbnail (display aspect ignored); 1: the whole picture, as RGB.
const framelift_bench::RgbPicture& Picture(int which) {
  static const std::vector<framelift_bench::RgbPicture> pictures = {framelift_bench::BenchPicture(256, "png_bench"),
                                                                    framelift_bench::BenchPicture(0, "png_bench")};
  return pictures[static_cast<size_t>(which)];
}

void BM_EncodePng(benchmark::State& state) {
  const FrameliftImage image = Picture(static_cast<int>(state.range(0))).View();
  const PngChoice choice{static_cast<PngFilters>(state.range(2)), static_cast<PngDeflate>(state.range(1))};
  std::vector<uint8_t> file;
  std::string error;
  for (auto _ : state) {
    if (!framelift_cli::EncodePng(image, file, error, choice)) state.SkipWithError(error.c_str());
    benchmark::DoNotOptimize(file.data());
  }
  state.counters["bytes"] = static_cast<double>(file.size());
}

void Choices(benchmark::internal::Benchmark* b) {
  b->ArgNames({"picture", "deflate", "filters"});
  for (int picture : {0, 1})
    for (PngDeflate d : {PngDeflate::kRunsOnly, PngDeflate::kMatches, PngDeflate::kMeasured})
      for (PngFilters f : {PngFilters::kNone, PngFilters::kSub, PngFilters::kUp, PngFilters::kPaeth, PngFilters::kAll})
        b->Args({picture, static_cast<int>(d), static_cast<int>(f)});
}

BENCHMARK(BM_EncodePng)->Apply(Choices)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
