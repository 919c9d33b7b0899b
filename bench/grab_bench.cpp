// Whole-call time of FrameliftEx on corpus streams: intra pictures, and the 30-picture 1080 stream.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "framelift.h"
#include "support/test_files.h"

namespace {

void BM_Grab(benchmark::State& state, const char* name) {
  std::vector<uint8_t> stream;
  if (!framelift_test::ReadFile(framelift_test::DataPath(std::string("corpus/") + name), stream)) {
    state.SkipWithError("fixture missing");
    return;
  }
  const std::vector<uint8_t> input = framelift_test::HostBuffer(stream);
  for (auto _ : state) {
    void* block = FrameliftEx(input.data(), static_cast<uint32_t>(stream.size()), nullptr);
    benchmark::DoNotOptimize(block);
    GlobalFree(block);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(stream.size()));
}

BENCHMARK_CAPTURE(BM_Grab, m1_cif_1pic, "m1_cif_1pic.m1v")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Grab, first_m2_hq, "first_m2_hq.m2v")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Grab, first_m2_1080, "first_m2_1080_30.m2v")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Grab, m2_576p_ipb, "m2_576p_ipb.m2v")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Grab, m2_1080_30, "m2_1080_30.m2v")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
