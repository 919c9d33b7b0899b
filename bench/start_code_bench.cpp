// The start-code byte search, each kernel the CPU runs (argument: index in StartCodeScanKernels,
// 0 the reference), walking a buffer from prefix to prefix as the header pass does: coded-looking
// bytes (few zeros, 00 00 pairs rare) with a start code every `spacing` bytes (second argument).
// The buffer is 1 MiB, about the size of a 30-picture stream, so it is read from the cache levels a
// call reads it from.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "dsp/start_code_scan.h"

namespace {

std::vector<uint8_t> MakeStream(int64_t spacing) {
  std::mt19937 random(7);
  std::vector<uint8_t> bytes(1 << 20);
  for (auto& b : bytes) {
    b = static_cast<uint8_t>(random());
    if (b == 0 && (random() & 3) != 0) b = 0x80;  // zeros at about a quarter of the uniform rate
  }
  for (size_t i = 0; i + 4 <= bytes.size(); i += static_cast<size_t>(spacing)) {
    bytes[i] = 0;
    bytes[i + 1] = 0;
    bytes[i + 2] = 1;
    bytes[i + 3] = static_cast<uint8_t>(1 + random() % 0xAF);  // a slice start code
  }
  return bytes;
}

void WalkPrefixes(benchmark::State& state) {
  const framelift::StartCodeScanKernel* kernels = nullptr;
  const int count = framelift::StartCodeScanKernels(&kernels);
  if (state.range(0) >= count) {
    state.SkipWithError("kernel not available on this CPU");
    return;
  }
  const framelift::StartCodeScanKernel& kernel = kernels[state.range(0)];
  state.SetLabel(kernel.name);
  const std::vector<uint8_t> bytes = MakeStream(state.range(1));
  const int64_t size = static_cast<int64_t>(bytes.size());
  for (auto _ : state) {
    int64_t position = 0;
    int64_t found = 0;
    for (;;) {
      const int64_t hit = kernel.find(bytes.data() + position, size - position);
      if (hit < 0) break;
      position += hit + 4;
      ++found;
    }
    benchmark::DoNotOptimize(found);
  }
  state.SetBytesProcessed(state.iterations() * size);
}

BENCHMARK(WalkPrefixes)->ArgsProduct({{0, 1, 2, 3}, {64, 1200, 16384}});

}  // namespace

BENCHMARK_MAIN();
