// Bitmap writer throughput: whole WriteDib conversions per picture format, and each row kernel on
// every path this machine has (reference, SSE2, AVX2).
#include <benchmark/benchmark.h>

#include <vector>

#include "output/output_fixture.h"
#include "dsp/output_kernels.h"

namespace {

using framelift::OutputKernels;
using framelift::DspPath;
using framelift_test::OutputPicture;
using framelift_test::KernelsOf;
using framelift_test::PictureSetup;


// Times one whole conversion per iteration. The path is checked before it is forced, which also
// makes the kernel name at the end valid to read.
void BM_WriteDib(benchmark::State& state, PictureSetup setup) {
  const DspPath path = static_cast<DspPath>(state.range(0));
  if (KernelsOf(path) == nullptr) {
    state.SkipWithError("path not available");
    return;
  }
  framelift::ForceDspPath(path);
  OutputPicture picture(setup);
  // Room for 3 bytes a pixel with a margin for headers and row padding: 352 x 288 needs 304128
  // bytes of pixels and gets 312076.
  std::vector<uint8_t> buffer((setup.width + 2) * (setup.height + 2) * 3 + 4096);
  uint16_t width, height;
  for (auto _ : state) {
    benchmark::DoNotOptimize(picture.WriteDib(buffer.data(), &width, &height, 5));
    benchmark::ClobberMemory();
  }
  // The forced path is global, so it is put back for the benchmarks that run next.
  framelift::ForceDspPath(DspPath::kBest);
  state.SetLabel(KernelsOf(path)->name);
  // Items are luma pixels, 2073600 per iteration at 1920 x 1080, so rates compare across picture
  // sizes.
  state.SetItemsProcessed(int64_t(state.iterations()) * setup.width * setup.height);
}

// Expands to the three path arguments after a registration; a path the machine lacks is reported
// as skipped.
#define FRAMELIFT_PATHS ->Arg(0)->Arg(1)->Arg(2)
BENCHMARK_CAPTURE(BM_WriteDib, m1_cif_420, PictureSetup{352, 288, 1, false, 1, 1, 5}) FRAMELIFT_PATHS;
BENCHMARK_CAPTURE(BM_WriteDib, m2_576i_420, PictureSetup{720, 576, 1, true, 0, 1, 1}) FRAMELIFT_PATHS;
// Differs from the 576i setup only in the third value, 2 for 4:2:2 where 1 is 4:2:0.
BENCHMARK_CAPTURE(BM_WriteDib, m2_576_422, PictureSetup{720, 576, 2, true, 0, 1, 1}) FRAMELIFT_PATHS;
BENCHMARK_CAPTURE(BM_WriteDib, m2_1080p_420, PictureSetup{1920, 1080, 1, true, 1, 1, 1}) FRAMELIFT_PATHS;

// On null the state is already marked as skipped, and the caller must return before its loop. The
// row benchmarks call the kernels through this table, so they force no path and have none to
// restore.
const OutputKernels* KernelsOrSkip(benchmark::State& state) {
  const OutputKernels* kernels = KernelsOf(static_cast<DspPath>(state.range(0)));
  if (kernels == nullptr) state.SkipWithError("path not available");
  else state.SetLabel(kernels->name);
  return kernels;
}

// One 1080p chroma row (960 samples) per iteration.
constexpr int kChromaWidth = 960;

void BM_VerticalRow(benchmark::State& state) {
  const OutputKernels* kernels = KernelsOrSkip(state);
  if (kernels == nullptr) return;
  std::vector<uint8_t> src(6 * kChromaWidth), dst(kChromaWidth);
  // The product wraps at 256; as 37 is odd, all 256 sample values occur before the pattern
  // repeats.
  for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<uint8_t>(i * 37);
  const uint8_t* rows[6];
  // The six input rows lie one after another in src, and the kernel gets them as pointers.
  for (int k = 0; k < 6; ++k) rows[k] = src.data() + k * kChromaWidth;
  const auto filter = static_cast<framelift::VerticalFilter>(state.range(1));
  for (auto _ : state) {
    kernels->vertical[filter](rows, dst.data(), kChromaWidth);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kChromaWidth);
}
// Three paths by filters 0 and 2, six runs; filter 1 is not timed.
BENCHMARK(BM_VerticalRow)->ArgsProduct({{0, 1, 2}, {0, 2}});

// Both rows of a progressive pair (two 1080p chroma rows) per iteration.
void BM_VerticalFramePair(benchmark::State& state) {
  const OutputKernels* kernels = KernelsOrSkip(state);
  if (kernels == nullptr) return;
  // Seven input rows serve both output rows, one more than a single row takes.
  std::vector<uint8_t> src(7 * kChromaWidth), even(kChromaWidth), odd(kChromaWidth);
  for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<uint8_t>(i * 37);
  const uint8_t* rows[7];
  for (int k = 0; k < 7; ++k) rows[k] = src.data() + k * kChromaWidth;
  for (auto _ : state) {
    kernels->verticalFramePair(rows, even.data(), odd.data(), kChromaWidth);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * 2 * kChromaWidth);
}
BENCHMARK(BM_VerticalFramePair)->Arg(0)->Arg(1)->Arg(2);

void BM_HorizontalRow(benchmark::State& state) {
  const OutputKernels* kernels = KernelsOrSkip(state);
  if (kernels == nullptr) return;
  // Three extra samples at each end: the kernel is given src + 3, so its filter can reach 3
  // samples past either side of the row. The output is twice as wide as the input.
  std::vector<uint8_t> src(kChromaWidth + 6), dst(2 * kChromaWidth);
  for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<uint8_t>(i * 37);
  const int siting = static_cast<int>(state.range(1));
  for (auto _ : state) {
    kernels->horizontal[siting](src.data() + 3, dst.data(), kChromaWidth);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * 2 * kChromaWidth);
}
BENCHMARK(BM_HorizontalRow)->ArgsProduct({{0, 1, 2}, {0, 1}});

void BM_BgrRow(benchmark::State& state) {
  const OutputKernels* kernels = KernelsOrSkip(state);
  if (kernels == nullptr) return;
  const int width = 2 * kChromaWidth;
  // Chroma is already at full width here, 1920 samples like the luma, and each pixel becomes 3
  // bytes.
  std::vector<uint8_t> y(width), cb(width), cr(width), out(3 * width);
  for (int i = 0; i < width; ++i) {
    y[i] = static_cast<uint8_t>(i * 7);
    cb[i] = static_cast<uint8_t>(i * 13);
    cr[i] = static_cast<uint8_t>(i * 29);
  }
  for (auto _ : state) {
    kernels->bgr(y.data(), cb.data(), cr.data(), out.data(), width, framelift::yuvToRgbTable[1]);
    benchmark::ClobberMemory();
  }
  // Counts pixels, not output bytes.
  state.SetItemsProcessed(int64_t(state.iterations()) * width);
}
BENCHMARK(BM_BgrRow)->Arg(0)->Arg(1)->Arg(2);

}  // namespace

BENCHMARK_MAIN();
