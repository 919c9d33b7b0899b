// The scaler's kernels (dsp/scale_dsp.h) for each path the CPU runs (argument: 0 reference,
// 1 SSE2, 2 AVX2; SSE2 keeps the reference), on the shapes of a 256-pixel thumbnail: 960 x 540
// (1080 reduced by 2) and 720 x 576 to 256 wide; and the whole Resize of the media layer.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "dsp/dsp_path.h"
#include "dsp/dsp_tables.h"
#include "media/scale.h"

namespace {

// Area taps of `from` samples to `to` (to < from), 4 per output sample or more, in 2^-14.
struct Axis {
  std::vector<uint32_t> first;
  // One run of `taps` weights per output sample, the run for sample i starting at i * taps; slots
  // past the input samples it covers stay zero.
  std::vector<int16_t> weights;
  uint32_t taps = 0;
};

Axis AreaAxis(uint32_t from, uint32_t to) {
  Axis axis;
  // An output sample can touch from / to + 2 input samples, and the count is rounded up to a
  // multiple of 4: 720 to 256 gives 4 taps, 960 gives 8, 1920 gives 12.
  axis.taps = (from / to + 2 + 3) / 4 * 4;
  axis.first.resize(to);
  axis.weights.assign(size_t{to} * axis.taps, 0);
  for (uint32_t i = 0; i < to; ++i) {
    // Start rounded down and end rounded up, so neighbouring windows may share an input sample:
    // for 720 to 256, output 0 covers inputs 0 to 2 and output 1 covers 2 to 5.
    const uint32_t low = i * from / to, high = ((i + 1) * from + to - 1) / to;
    axis.first[i] = low;
    int32_t left = 1 << framelift::kScaleWeightBits;
    for (uint32_t j = low; j < high; ++j) {
      // Equal shares, with the last sample taking what the division left over, so that each run
      // sums to exactly 1 << kScaleWeightBits: three samples get 5461, 5461 and 5462 of 16384.
      const int32_t w = j + 1 == high ? left : (1 << framelift::kScaleWeightBits) / static_cast<int32_t>(high - low);
      axis.weights[size_t{i} * axis.taps + (j - low)] = static_cast<int16_t>(w);
      left -= w;
    }
  }
  return axis;
}

bool UsePath(benchmark::State& state) {
  // The forced path outlasts this call, so each benchmark sets kBest again once its loop is done.
  if (framelift::ForceDspPath(static_cast<framelift::DspPath>(state.range(0)))) return true;
  state.SkipWithError("path not available");
  return false;
}

void BM_ScaleAcross(benchmark::State& state) {
  if (!UsePath(state)) return;
  const uint32_t from = static_cast<uint32_t>(state.range(1)), to = 256;
  const Axis axis = AreaAxis(from, to);
  std::vector<uint8_t> row(size_t{from} * 3);
  std::mt19937 random(7);
  for (uint8_t& b : row) b = static_cast<uint8_t>(random());
  std::vector<uint8_t> out(size_t{to} * 3);
  // The view only points into `axis`, which has to stay alive and unresized through the loop.
  const framelift::ScaleAxis view{axis.taps, axis.first.data(), axis.weights.data()};
  for (auto _ : state) {
    framelift::GetScaleDsp().across(row.data(), row.size(), out.data(), to, view);
    benchmark::DoNotOptimize(out.data());
  }
  // Items are output pixels here, but bytes in BM_ScaleDown, so the two rates differ in unit.
  state.SetItemsProcessed(state.iterations() * to);
  framelift::ForceDspPath(framelift::DspPath::kBest);
}

void BM_ScaleDown(benchmark::State& state) {
  if (!UsePath(state)) return;
  const uint32_t taps = static_cast<uint32_t>(state.range(1));
  const size_t count = 256 * 3;
  std::vector<std::vector<uint8_t>> storage(taps, std::vector<uint8_t>(count));
  std::mt19937 random(11);
  std::vector<const uint8_t*> rows;
  for (auto& r : storage) {
    for (uint8_t& b : r) b = static_cast<uint8_t>(random());
    rows.push_back(r.data());
  }
  // Equal weights without the remainder step of AreaAxis: 3 taps sum to 16383, not 16384.
  std::vector<int16_t> weights(taps, static_cast<int16_t>((1 << framelift::kScaleWeightBits) / taps));
  std::vector<uint8_t> out(count);
  for (auto _ : state) {
    framelift::GetScaleDsp().down(rows.data(), weights.data(), taps, out.data(), count);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(count));
  framelift::ForceDspPath(framelift::DspPath::kBest);
}

void BM_Resize(benchmark::State& state) {
  if (!UsePath(state)) return;
  const uint32_t width = static_cast<uint32_t>(state.range(1)), height = width == 960 ? 540 : 576;
  framelift::media::RgbImage source;
  source.width = width;
  source.height = height;
  source.pixels.resize(size_t{width} * height * 3);
  std::mt19937 random(3);
  for (uint8_t& b : source.pixels) b = static_cast<uint8_t>(random());
  framelift::media::RgbImage result;
  for (auto _ : state) {
    // Multiplying before dividing keeps the aspect in integers: 960 x 540 gives 144 rows, 720 x
    // 576 gives 204.
    framelift::media::Resize(source, 256, 256 * height / width, result);
    benchmark::DoNotOptimize(result.pixels.data());
  }
  framelift::ForceDspPath(framelift::DspPath::kBest);
}

}  // namespace

BENCHMARK(BM_ScaleAcross)->ArgNames({"path", "from"})->ArgsProduct({{0, 1, 2}, {720, 960, 1920}});
BENCHMARK(BM_ScaleDown)->ArgNames({"path", "taps"})->ArgsProduct({{0, 1, 2}, {3, 5, 9}});
BENCHMARK(BM_Resize)->ArgNames({"path", "width"})->ArgsProduct({{0, 1, 2}, {720, 960}});

BENCHMARK_MAIN();
