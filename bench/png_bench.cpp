// The tool's PNG encoding: time and file size per zlib level and row filter, on a 256-pixel
// thumbnail and on the whole picture. The picture is the tool's own, from a stream named by
// FRAMELIFT_PNG_BENCH_STREAM (default: the 1920 x 1080 corpus stream).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "library_picture.h"
#include "scale.h"
#include "image_writers.h"
#include "support/test_files.h"

namespace {

using framelift_cli::PngChoice;
using framelift_cli::PngFilters;
using framelift_cli::RgbImage;

// Index 0: 256-pixel thumbnail (display aspect ignored); 1: the whole picture, as RGB.
const RgbImage& Picture(int which) {
  static const std::vector<RgbImage> pictures = [] {
    const char* named = std::getenv("FRAMELIFT_PNG_BENCH_STREAM");
    const std::string path = named != nullptr ? named : std::string(FRAMELIFT_TEST_DATA_DIR) + "/corpus/first_m2_1080_30.m2v";
    std::vector<uint8_t> stream;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file != nullptr) {
      uint8_t chunk[65536];
      size_t got;
      while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) stream.insert(stream.end(), chunk, chunk + got);
      std::fclose(file);
    }
    const framelift_cli::LibraryPicture picture = framelift_cli::DecodeWithLibrary(stream.data(), stream.size());
    std::vector<RgbImage> made(2);
    if (!picture.ok) {
      std::fprintf(stderr, "png_bench: no picture from %s\n", path.c_str());
      std::exit(1);
    }
    const framelift_cli::PictureSize thumb = framelift_cli::FitWithin({picture.width, picture.height}, 256);
    framelift_cli::Resize(picture.View(), thumb.width, thumb.height, made[0]);
    framelift_cli::Resize(picture.View(), picture.width, picture.height, made[1]);
    return made;
  }();
  return pictures[static_cast<size_t>(which)];
}

void BM_EncodePng(benchmark::State& state) {
  const RgbImage& image = Picture(static_cast<int>(state.range(0)));
  const PngChoice choice{static_cast<int>(state.range(1)), static_cast<PngFilters>(state.range(2))};
  std::vector<uint8_t> file;
  std::string error;
  for (auto _ : state) {
    if (!framelift_cli::EncodePng(image, file, error, choice)) state.SkipWithError(error.c_str());
    benchmark::DoNotOptimize(file.data());
  }
  state.counters["bytes"] = static_cast<double>(file.size());
}

void Choices(benchmark::internal::Benchmark* b) {
  b->ArgNames({"picture", "level", "filters"});
  for (int picture : {0, 1})
    for (int level = 1; level <= 9; ++level)
      for (PngFilters f : {PngFilters::kNone, PngFilters::kSub, PngFilters::kUp, PngFilters::kPaeth, PngFilters::kAll})
        b->Args({picture, level, static_cast<int>(f)});
}

BENCHMARK(BM_EncodePng)->Apply(Choices)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
