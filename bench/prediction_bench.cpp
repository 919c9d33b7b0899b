// Motion-compensation kernels: PredictBlock per half-sample case, in range and across a plane edge,
// and ReconstructMacroblock over a whole P frame of 720x576.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "decode/picture_decoder.h"
#include "syntax/video_headers.h"

namespace {

using framelift::CPictureDecoder;
using framelift::MacroblockModes;
using framelift::PredictionWindow;

constexpr int kWidth = 720;
constexpr int kHeight = 576;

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
  const std::vector<uint8_t> source = RandomPlane(1);
  std::vector<uint8_t> destination = RandomPlane(2);
  CPictureDecoder d;
  const PredictionWindow window{kWidth, 0, kHeight - 1};
  const int x = edge ? 0 : 320;
  const int y = edge ? 0 : 256;
  const int vx = edge ? -dx - 6 : dx;
  const int vy = edge ? -dy - 6 : dy;
  for (auto _ : state) {
    // One frame-prediction half: 16x8 rows two lines apart.
    d.PredictBlock(source.data(), destination.data(), kWidth, 2 * kWidth, 16, 8, x, y, vx, vy, average, window);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 16 * 8);
}
BENCHMARK(BM_PredictBlock)
    ->ArgNames({"dx", "dy", "avg", "edge"})
    ->ArgsProduct({{2, 3}, {2, 3}, {0, 1}, {0, 1}});

// A P frame of frame-predicted macroblocks with half-sample vectors and all-zero blocks: prediction,
// the inverse DCT shortcut for empty blocks and block addition.
void BM_ReconstructPFrame(benchmark::State& state) {
  CPictureDecoder d;
  framelift::VideoHeaders h;
  h.picture_coding_type = 2;
  h.picture_structure = 3;
  h.chroma_format = 1;
  d.headers[0] = &h;
  d.codedChromaFormat = 1;
  d.mbWidth = kWidth / 16;
  d.mbHeight = kHeight / 16;
  d.mbCount = d.mbWidth * d.mbHeight;
  d.lumaWidth = kWidth;
  d.lumaHeight = kHeight;
  d.chromaWidth = kWidth / 2;
  d.chromaHeight = kHeight / 2;
  d.blocksPerMacroblock = 6;
  std::vector<std::vector<uint8_t>> planes;
  for (int store = 0; store < 2; ++store) {
    for (int p = 0; p < 3; ++p) {
      planes.push_back(p == 0 ? RandomPlane(3 + store) : std::vector<uint8_t>(kWidth * kHeight / 4, 128));
    }
  }
  for (int p = 0; p < 3; ++p) {
    d.oldRef[p] = planes[p].data();
    d.curFrame[p] = planes[3 + p].data();
  }
  MacroblockModes modes;
  modes.motionType = 2;
  d.macroblockType[0] = framelift::kMbMotionForward;
  for (auto _ : state) {
    for (int32_t a = 0; a < d.mbCount; ++a) {
      d.pmv[0][0][0] = static_cast<int16_t>((a % 7) - 3);
      d.pmv[0][0][1] = static_cast<int16_t>((a % 5) - 2);
      std::memset(d.blocks, 0, sizeof d.blocks[0]);
      d.ReconstructMacroblock(static_cast<uint32_t>(a), modes);
    }
    benchmark::ClobberMemory();
  }
  for (int p = 0; p < 3; ++p) d.oldRef[p] = nullptr;  // not the decoder's to release
  state.SetItemsProcessed(state.iterations() * d.mbCount);
}
BENCHMARK(BM_ReconstructPFrame);

}  // namespace

BENCHMARK_MAIN();
