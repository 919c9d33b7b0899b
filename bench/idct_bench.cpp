// Inverse DCT throughput on DC-only, DC with the mismatch-control coefficient 63, sparse (typical
// dequantised) and dense coefficient blocks, for each kernel path the CPU runs (argument: 0
// reference, 1 SSE2, 2 AVX2); alone, fused with the addition to a prediction (the decoder's call),
// fused with the put of an intra block, and as the separate transform, addition and clear that the
// fused kernels replace; and the reduced transforms with their put (reduced_idct_dsp.h).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "dsp/dsp_path.h"
#include "dsp/dsp_tables.h"
#include "decode/picture_decoder.h"
#include "syntax/header_tables.h"

namespace {

constexpr int kSetSize = 1024;  // distinct blocks cycled through, so no branch pattern is learnt

constexpr int kDcAndLast = -1;  // `coded` for the DC and coefficient 63 = +-1
constexpr int kTopLeftAndLast = -2;  // the first 10 scan positions (rows and columns 0-3) and coefficient 63 = +-1
constexpr int kMixed = -3;  // blocks of those shapes and denser ones, in the proportions of an intra picture

// `coded` non-zero coefficients at the first scan positions of `block` (all 64: dense), levels
// falling off with frequency as in dequantised pictures; with coefficient 63 = +-1 if `last`.
void FillBlock(int16_t* block, int coded, bool last, std::mt19937& random) {
  block[0] = static_cast<int16_t>(std::uniform_int_distribution<int>(-1024, 1023)(random));
  for (int n = 1; n < coded; ++n) {
    const int range = 256 / (1 + n / 4);
    block[framelift::zigzagScan[n]] = static_cast<int16_t>(std::uniform_int_distribution<int>(-range, range)(random));
  }
  if (last) block[63] = static_cast<int16_t>((random() & 1) != 0 ? 1 : -1);
}

std::vector<int16_t> MakeBlocks(int coded, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<int16_t> blocks(kSetSize * 64, 0);
  for (int b = 0; b < kSetSize; ++b) {
    int16_t* block = &blocks[b * 64];
    if (coded == kDcAndLast) {
      FillBlock(block, 1, true, random);
    } else if (coded == kTopLeftAndLast) {
      FillBlock(block, 10, true, random);
    } else if (coded == kMixed) {
      // About a fifth DC alone, half inside rows and columns 0-3 (up to the 10th scan position),
      // the rest up to 28 positions; coefficient 63 in half of them.
      const int draw = static_cast<int>(random() % 100);
      const int positions = draw < 21 ? 1 : (draw < 73 ? 2 + static_cast<int>(random() % 9) : 11 + static_cast<int>(random() % 18));
      FillBlock(block, positions, (random() & 1) != 0, random);
    } else {
      FillBlock(block, coded, false, random);
    }
  }
  return blocks;
}

// The blocks' non-zero coefficients, written into a zero block before each call by 2-byte stores
// as the coefficient decoder writes them. A copy of whole blocks by wide stores would let a
// kernel's loads be forwarded from those stores (or stall where one load spans two of them), which
// never happens in the decoder.
struct Coefficients {
  std::vector<uint32_t> first;  // block b's entries: first[b] .. first[b + 1] - 1
  std::vector<uint8_t> position;
  std::vector<int16_t> value;

  explicit Coefficients(const std::vector<int16_t>& blocks) {
    for (size_t b = 0; b * 64 < blocks.size(); ++b) {
      first.push_back(static_cast<uint32_t>(position.size()));
      for (int k = 0; k < 64; ++k) {
        if (blocks[b * 64 + k] == 0) continue;
        position.push_back(static_cast<uint8_t>(k));
        value.push_back(blocks[b * 64 + k]);
      }
    }
    first.push_back(static_cast<uint32_t>(position.size()));
  }
  void Write(int b, int16_t* block) const {
    for (uint32_t k = first[b]; k < first[b + 1]; ++k) block[position[k]] = value[k];
  }
};

void RunIdct(benchmark::State& state, int coded) {
  const auto path = static_cast<framelift::DspPath>(state.range(0));
  if (!framelift::ForceDspPath(path)) {
    state.SkipWithError("path not available on this CPU");
    return;
  }
  state.SetLabel(framelift::DspPathName(path));
  const Coefficients source(MakeBlocks(coded, 1));
  framelift::CPictureDecoder decoder;
  alignas(16) int16_t block[64];
  int index = 0;
  for (auto _ : state) {
    std::memset(block, 0, sizeof block);  // the transform leaves samples in it
    source.Write(index, block);
    decoder.InverseDct(block);
    benchmark::DoNotOptimize(block);
    benchmark::ClobberMemory();
    index = (index + 1) % kSetSize;
  }
  state.SetItemsProcessed(state.iterations());
  framelift::ForceDspPath(framelift::DspPath::kBest);
}

// fused: the kernel of the decoder's call; else the transform, the addition and the clear. put:
// the intra reconstruction instead of the addition.
void RunReconstruction(benchmark::State& state, int coded, bool fused, bool put = false) {
  const auto path = static_cast<framelift::DspPath>(state.range(0));
  if (!framelift::ForceDspPath(path)) {
    state.SkipWithError("path not available on this CPU");
    return;
  }
  state.SetLabel(framelift::DspPathName(path));
  const Coefficients source(MakeBlocks(coded, 1));
  framelift::CPictureDecoder decoder;
  const framelift::IdctDsp& idct = framelift::GetIdctDsp();
  const framelift::BlockDsp& add = framelift::GetBlockDsp();
  alignas(32) int16_t block[64] = {};  // left zero by every call, as in the decoder
  alignas(32) uint8_t picture[8 * 64];
  for (int k = 0; k < 8 * 64; ++k) picture[k] = static_cast<uint8_t>(k * 13);
  int index = 0;
  for (auto _ : state) {
    source.Write(index, block);
    uint8_t* const d = picture + 8 * (index & 7);
    if (fused) {
      (put ? idct.inverseDctPut : idct.inverseDctAdd)(d, 64, block, decoder.IdctClip(), decoder.PixelClip());
    } else {
      idct.inverseDct(block, decoder.IdctClip());
      (put ? add.put : add.add)(d, 64, block, decoder.PixelClip());
      add.clear(block);
    }
    benchmark::DoNotOptimize(block);
    benchmark::DoNotOptimize(picture);
    benchmark::ClobberMemory();
    index = (index + 1) % kSetSize;
  }
  state.SetItemsProcessed(state.iterations());
  framelift::ForceDspPath(framelift::DspPath::kBest);
}

void BM_InverseDctDcOnly(benchmark::State& state) { RunIdct(state, 1); }
void BM_InverseDctDcAndLast(benchmark::State& state) { RunIdct(state, kDcAndLast); }
void BM_InverseDctSparse(benchmark::State& state) { RunIdct(state, 6); }
void BM_InverseDctTopLeftAndLast(benchmark::State& state) { RunIdct(state, kTopLeftAndLast); }
void BM_InverseDctMixed(benchmark::State& state) { RunIdct(state, kMixed); }
void BM_InverseDctHalf(benchmark::State& state) { RunIdct(state, 28); }
void BM_InverseDctDense(benchmark::State& state) { RunIdct(state, 64); }

BENCHMARK(BM_InverseDctDcOnly)->ArgName("path")->DenseRange(0, 2);
BENCHMARK(BM_InverseDctDcAndLast)->ArgName("path")->DenseRange(0, 2);
BENCHMARK(BM_InverseDctSparse)->ArgName("path")->DenseRange(0, 2);
BENCHMARK(BM_InverseDctTopLeftAndLast)->ArgName("path")->DenseRange(0, 2);
BENCHMARK(BM_InverseDctMixed)->ArgName("path")->DenseRange(0, 2);
BENCHMARK(BM_InverseDctHalf)->ArgName("path")->DenseRange(0, 2);
BENCHMARK(BM_InverseDctDense)->ArgName("path")->DenseRange(0, 2);

// Shape: 0 DC only, 1 DC and coefficient 63, 2 sparse (6), 3 dense, 4 rows and columns 0-3 with
// coefficient 63, 5 mixed.
int ShapeCoded(int64_t shape) {
  static const int kCoded[] = {1, kDcAndLast, 6, 64, kTopLeftAndLast, kMixed};
  return kCoded[shape];
}
void BM_InverseDctAdd(benchmark::State& state) { RunReconstruction(state, ShapeCoded(state.range(1)), true); }
void BM_InverseDctPut(benchmark::State& state) { RunReconstruction(state, ShapeCoded(state.range(1)), true, true); }
void BM_InverseDctThenAddAndClear(benchmark::State& state) {
  RunReconstruction(state, ShapeCoded(state.range(1)), false);
}
BENCHMARK(BM_InverseDctAdd)->ArgNames({"path", "shape"})->ArgsProduct({{0, 1, 2}, {0, 1, 2, 3, 4, 5}});
BENCHMARK(BM_InverseDctPut)->ArgNames({"path", "shape"})->ArgsProduct({{0, 1, 2}, {0, 1, 2, 3, 4, 5}});
BENCHMARK(BM_InverseDctThenAddAndClear)->ArgNames({"path", "shape"})->ArgsProduct({{0, 1, 2}, {0, 1, 2, 3, 4, 5}});

// The reduced inverse DCT of an intra block (factor 2, 4, 8), put into a reduced plane, on the
// mixed shapes; the decoder's other call for the same block is BM_InverseDctPut with shape 5.
void BM_ReducedPut(benchmark::State& state) {
  const auto path = static_cast<framelift::DspPath>(state.range(0));
  if (!framelift::ForceDspPath(path)) {
    state.SkipWithError("path not available on this CPU");
    return;
  }
  state.SetLabel(framelift::DspPathName(path));
  const int shift = static_cast<int>(state.range(1));
  const Coefficients source(MakeBlocks(kMixed, 1));
  const framelift::ReducedPutFn put = framelift::GetReducedIdctDsp().put[shift - 1];
  alignas(32) int16_t block[64] = {};  // left zero by every call, as in the decoder
  alignas(32) uint8_t plane[8 * 64];
  int index = 0;
  for (auto _ : state) {
    source.Write(index, block);
    put(plane + (8 >> shift) * (index & 7), 64, block);
    benchmark::DoNotOptimize(block);
    benchmark::DoNotOptimize(plane);
    benchmark::ClobberMemory();
    index = (index + 1) % kSetSize;
  }
  state.SetItemsProcessed(state.iterations());
  framelift::ForceDspPath(framelift::DspPath::kBest);
}
BENCHMARK(BM_ReducedPut)->ArgNames({"path", "shift"})->ArgsProduct({{0, 1, 2}, {1, 2, 3}});

}  // namespace

BENCHMARK_MAIN();
