// The tool's PNG encoding: time and file size per deflate mode and row filter, on a 256-pixel
// thumbnail and on the whole picture. The picture is the tool's own, from a stream named by
// FRAMELIFT_PNG_BENCH_STREAM (default: the 1920 x 1080 corpus stream).
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "framelift_media.h"
#include "image_writers.h"
#include "support/test_files.h"

namespace {

using framelift_cli::PngChoice;
using framelift_cli::PngDeflate;
using framelift_cli::PngFilters;

// A picture of the media call, as RGB24 rows.
struct Rgb {
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> pixels;
  FrameliftImage View() const {
    FrameliftImage image{};
    image.struct_size = sizeof image;
    image.width = static_cast<int32_t>(width);
    image.height = static_cast<int32_t>(height);
    image.stride = static_cast<int32_t>(width * 3);
    image.pixel_format = FRAMELIFT_PIXELS_RGB24;
    image.pixels = const_cast<uint8_t*>(pixels.data());
    return image;
  }
};

// Index 0: 256-pixel thumbnail (display aspect ignored); 1: the whole picture, as RGB.
const Rgb& Picture(int which) {
  static const std::vector<Rgb> pictures = [] {
    const char* named = std::getenv("FRAMELIFT_PNG_BENCH_STREAM");
    const std::string path = named != nullptr ? named : std::string(FRAMELIFT_TEST_DATA_DIR) + "/corpus/first_m2_1080_30.m2v";
    std::vector<Rgb> made(2);
    for (int i = 0; i < 2; ++i) {
      FrameliftMediaOptions options;
      FrameliftMediaDefaults(&options, sizeof options);
      options.display_aspect = 0;
      options.max_side = i == 0 ? 256 : 0;
      FrameliftImage image{};
      image.struct_size = sizeof image;
      if (FrameliftMediaPictureFromPath(path.c_str(), &options, &image) < 0) {
        std::fprintf(stderr, "png_bench: no picture from %s: %s\n", path.c_str(), image.message);
        std::exit(1);
      }
      made[i].width = static_cast<uint32_t>(image.width);
      made[i].height = static_cast<uint32_t>(image.height);
      made[i].pixels.assign(image.pixels, image.pixels + size_t(image.stride) * size_t(image.height));
      FrameliftImageFree(&image);
    }
    return made;
  }();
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
