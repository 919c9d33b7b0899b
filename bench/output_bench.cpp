// Bitmap writer throughput: whole WriteDib conversions per picture format, and each kernel alone.
#include <benchmark/benchmark.h>

#include <vector>

#include "output/colour_convert.h"
#include "output/output_fixture.h"

namespace {

using framelift_test::OutputPicture;
using framelift_test::PictureSetup;

void BM_WriteDib(benchmark::State& state, PictureSetup setup) {
  OutputPicture picture(setup);
  std::vector<uint8_t> buffer((setup.width + 2) * (setup.height + 2) * 3 + 4096);
  uint16_t width, height;
  for (auto _ : state) {
    benchmark::DoNotOptimize(picture.decoder.WriteDib(buffer.data(), &width, &height, 5));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * setup.width * setup.height);
}

BENCHMARK_CAPTURE(BM_WriteDib, m1_cif_420, PictureSetup{352, 288, 1, false, 1, 1, 5});
BENCHMARK_CAPTURE(BM_WriteDib, m2_576i_420, PictureSetup{720, 576, 1, true, 0, 1, 1});
BENCHMARK_CAPTURE(BM_WriteDib, m2_576_422, PictureSetup{720, 576, 2, true, 0, 1, 1});
BENCHMARK_CAPTURE(BM_WriteDib, m2_1080p_420, PictureSetup{1920, 1080, 1, true, 1, 1, 1});

// Kernels on one 4:2:0 720x576 chroma plane (360x288).
constexpr int kChromaWidth = 360;
constexpr int kChromaRows = 288;

void BM_UpsampleVertical(benchmark::State& state) {
  framelift::CPictureDecoder decoder;
  std::vector<uint8_t> src(kChromaWidth * kChromaRows, 100), dst(2 * src.size());
  const int code = static_cast<int>(state.range(0));
  for (auto _ : state) {
    decoder.UpsampleVertical(src.data(), kChromaWidth, kChromaRows, kChromaWidth, dst.data(), code);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(dst.size()));
}
BENCHMARK(BM_UpsampleVertical)->Arg(4)->Arg(5);

void BM_UpsampleHorizontal(benchmark::State& state) {
  framelift::CPictureDecoder decoder;
  std::vector<uint8_t> src(kChromaWidth * 2 * kChromaRows, 100), dst(2 * src.size());
  const int code = static_cast<int>(state.range(0));
  for (auto _ : state) {
    decoder.UpsampleHorizontal(src.data(), kChromaWidth, 2 * kChromaRows, kChromaWidth, dst.data(), code);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(dst.size()));
}
BENCHMARK(BM_UpsampleHorizontal)->Arg(2)->Arg(3);

void BM_ColourRows(benchmark::State& state) {
  framelift::CPictureDecoder decoder;
  const int width = 720, height = 576;
  std::vector<uint8_t> y(width * height, 120), cb(width * height, 90), cr(width * height, 170);
  std::vector<uint8_t> out(size_t(width) * 3 * height);
  const framelift::YuvPlanes planes = {y.data(), cb.data(), cr.data(), size_t(width), size_t(width)};
  for (auto _ : state) {
    framelift::WriteBgrRows(out.data(), planes, width, height, size_t(width) * 3,
                            framelift::yuvToRgbTable[1], decoder.pixelClip);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * width * height);
}
BENCHMARK(BM_ColourRows);

}  // namespace

BENCHMARK_MAIN();
