// Motion-compensation kernels: PredictBlock per half-sample case, in range and across a plane edge,
// block addition and clear, and ReconstructMacroblock over a whole P frame of 720x576; each for every kernel
// path the CPU runs (argument path: 0 reference, 1 SSE2, 2 AVX2).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "dsp/dsp_path.h"
#include "dsp/dsp_tables.h"
#include "decode/picture_decoder.h"
#include "decode/slice_bench.h"
#include "syntax/video_headers.h"

namespace {

using framelift::CPictureDecoder;
using framelift::MacroblockModes;
using framelift::PredictionWindow;

constexpr int kWidth = 720;
constexpr int kHeight = 576;

// Forces the path of argument `index` for the benchmark's run; false (and the benchmark skipped)
// when the CPU lacks it.
bool UsePath(benchmark::State& state, int index) {
  const auto path = static_cast<framelift::DspPath>(state.range(index));
  if (!framelift::ForceDspPath(path)) {
    state.SkipWithError("path not available on this CPU");
    return false;
  }
  state.SetLabel(framelift::DspPathName(path));
  return true;
}

std::vector<uint8_t> RandomPlane(uint32_t seed) {
  std::vector<uint8_t> plane(static_cast<size_t>(kWidth) * kHeight);
  std::mt19937 rng(seed);
  for (uint8_t& s : plane) s = static_cast<uint8_t>(rng());
  return plane;
}

// Args: dx, dy (half samples), average, and whether the block sits at the top-left corner with the
// vector pointing out of the plane (the edge-clamped path).
void BM_PredictBlock(benchmark::State& state) {
  const int dx = static_cast<int>(state.range(0));
  const int dy = static_cast<int>(state.range(1));
  const int average = static_cast<int>(state.range(2));
  const bool edge = state.range(3) != 0;
  if (!UsePath(state, 4)) return;
  const std::vector<uint8_t> source = RandomPlane(1);
  std::vector<uint8_t> destination = RandomPlane(2);
  const PredictionWindow window{kWidth, 0, kHeight - 1};
  const int x = edge ? 0 : 320;
  const int y = edge ? 0 : 256;
  const int vx = edge ? -dx - 6 : dx;
  const int vy = edge ? -dy - 6 : dy;
  for (auto _ : state) {
    // One frame-prediction half: 16x8 rows two lines apart.
    framelift::PredictBlock(source.data(), destination.data(), kWidth, 2 * kWidth, 16, 8, x, y, vx, vy, average, window);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 16 * 8);
  framelift::ForceDspPath(framelift::DspPath::kBest);
}
BENCHMARK(BM_PredictBlock)
    ->ArgNames({"dx", "dy", "avg", "edge", "path"})
    ->ArgsProduct({{2, 3}, {2, 3}, {0, 1}, {0, 1}, {0, 1, 2}});

// One 8x8 block added to a prediction (add 1) or written over mid-grey (add 0).
void BM_AddBlock(benchmark::State& state) {
  const bool add = state.range(0) != 0;
  if (!UsePath(state, 1)) return;
  std::vector<uint8_t> plane = RandomPlane(5);
  std::mt19937 rng(6);
  alignas(16) int16_t block[64];
  for (int16_t& v : block) v = static_cast<int16_t>(static_cast<int>(rng() % 512) - 256);
  CPictureDecoder d;
  const framelift::BlockDsp& dsp = framelift::GetBlockDsp();
  const framelift::AddBlockFn kernel = add ? dsp.add : dsp.put;
  for (auto _ : state) {
    kernel(plane.data() + 2 * kWidth + 64, kWidth, block, d.PixelClip());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 64);
  framelift::ForceDspPath(framelift::DspPath::kBest);
}
BENCHMARK(BM_AddBlock)->ArgNames({"add", "path"})->ArgsProduct({{0, 1}, {0, 1, 2}});

// The clear of one coefficient block before its coefficients are decoded.
void BM_ClearBlock(benchmark::State& state) {
  if (!UsePath(state, 0)) return;
  alignas(32) int16_t blocks[6][64];
  const framelift::ClearBlockFn clear = framelift::GetBlockDsp().clear;
  int i = 0;
  for (auto _ : state) {
    clear(blocks[i]);
    i = i == 5 ? 0 : i + 1;
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
  framelift::ForceDspPath(framelift::DspPath::kBest);
}
BENCHMARK(BM_ClearBlock)->ArgName("path")->DenseRange(0, 2);

// A P frame of frame-predicted macroblocks with half-sample vectors and all-zero blocks: prediction,
// the inverse DCT shortcut for empty blocks and block addition.
void BM_ReconstructPFrame(benchmark::State& state) {
  if (!UsePath(state, 0)) return;
  framelift_test::SliceBench bench;
  if (bench.Allocate(kWidth, kHeight, true) != framelift::kOk) {
    state.SkipWithError("no stores");
    return;
  }
  bench.Picture(2);  // a P frame picture into newRef, predicted from oldRef
  CPictureDecoder& d = bench.decoder;
  for (int store = 0; store < 2; ++store) {
    uint8_t* const* const planes = store == 0 ? d.Store().oldRef : d.Store().newRef;
    const std::vector<uint8_t> luma = RandomPlane(3 + store);
    std::copy(luma.begin(), luma.end(), planes[0]);
    for (int p = 1; p < 3; ++p) std::fill(planes[p], planes[p] + kWidth * kHeight / 4, uint8_t{128});
  }
  MacroblockModes modes;
  modes.motionType = 2;
  bench.MacroblockType() = framelift::kMbMotionForward;
  int16_t(&pmv)[2][2][2] = bench.Pmv();
  for (auto _ : state) {
    for (int32_t a = 0; a < d.Store().mbCount; ++a) {
      pmv[0][0][0] = static_cast<int16_t>((a % 7) - 3);
      pmv[0][0][1] = static_cast<int16_t>((a % 5) - 2);
      std::memset(bench.Blocks(), 0, sizeof bench.Blocks());
      d.ReconstructMacroblock(static_cast<uint32_t>(a), modes);
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * d.Store().mbCount);
  framelift::ForceDspPath(framelift::DspPath::kBest);
}
BENCHMARK(BM_ReconstructPFrame)->ArgName("path")->DenseRange(0, 2);

}  // namespace

BENCHMARK_MAIN();
