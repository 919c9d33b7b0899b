// Inverse DCT throughput on DC-only, sparse (typical dequantised) and dense coefficient blocks, for
// each kernel path the CPU runs (argument: 0 reference, 1 SSE2, 2 AVX2).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "decode/dsp/dsp_path.h"
#include "decode/picture_decoder.h"
#include "syntax/header_tables.h"

namespace {

constexpr int kSetSize = 256;  // distinct blocks cycled through, so no branch pattern is learnt

// `coded` non-zero coefficients per block at the first scan positions (all 64: dense), levels
// falling off with frequency as in dequantised pictures.
std::vector<int16_t> MakeBlocks(int coded, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<int16_t> blocks(kSetSize * 64, 0);
  for (int b = 0; b < kSetSize; ++b) {
    int16_t* block = &blocks[b * 64];
    block[0] = static_cast<int16_t>(std::uniform_int_distribution<int>(-1024, 1023)(random));
    for (int n = 1; n < coded; ++n) {
      const int range = 256 / (1 + n / 4);
      block[framelift::zigzagScan[n]] =
          static_cast<int16_t>(std::uniform_int_distribution<int>(-range, range)(random));
    }
  }
  return blocks;
}

void RunIdct(benchmark::State& state, int coded) {
  const auto path = static_cast<framelift::DspPath>(state.range(0));
  if (!framelift::ForceDspPath(path)) {
    state.SkipWithError("path not available on this CPU");
    return;
  }
  state.SetLabel(framelift::DspPathName(path));
  const std::vector<int16_t> source = MakeBlocks(coded, 1);
  framelift::CPictureDecoder decoder;
  alignas(16) int16_t block[64];
  int index = 0;
  for (auto _ : state) {
    std::memcpy(block, &source[index * 64], sizeof block);
    decoder.InverseDct(block);
    benchmark::DoNotOptimize(block);
    benchmark::ClobberMemory();
    index = (index + 1) % kSetSize;
  }
  state.SetItemsProcessed(state.iterations());
  framelift::ForceDspPath(framelift::DspPath::kBest);
}

void BM_InverseDctDcOnly(benchmark::State& state) { RunIdct(state, 1); }
void BM_InverseDctSparse(benchmark::State& state) { RunIdct(state, 6); }
void BM_InverseDctHalf(benchmark::State& state) { RunIdct(state, 28); }
void BM_InverseDctDense(benchmark::State& state) { RunIdct(state, 64); }

BENCHMARK(BM_InverseDctDcOnly)->ArgName("path")->DenseRange(0, 2);
BENCHMARK(BM_InverseDctSparse)->ArgName("path")->DenseRange(0, 2);
BENCHMARK(BM_InverseDctHalf)->ArgName("path")->DenseRange(0, 2);
BENCHMARK(BM_InverseDctDense)->ArgName("path")->DenseRange(0, 2);

}  // namespace

BENCHMARK_MAIN();
