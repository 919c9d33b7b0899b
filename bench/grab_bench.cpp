// Whole-call time of FrameliftEx on corpus streams (intra pictures, the 30-picture 1080 stream), in
// the planned loop and in the full loop. Counters: pictures of the call and pictures decoded by
// the planned loop. Streams in the directory named by the environment
// variable FRAMELIFT_BENCH_STREAMS (*.m1v, *.m2v) are timed as well, for instance
//   FRAMELIFT_BENCH_STREAMS=/path/to/streams build/bench/grab_bench
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "api/decode_plan.h"
#include "api/grab_picture.h"
#include "api/video_decoder.h"
#include "framelift.h"
#include "support/test_files.h"

namespace {

framelift::GrabReport Report(const std::vector<uint8_t>& stream) {
  const int32_t length = static_cast<int32_t>(stream.size());
  framelift::CVideoDecoder decoder;
  framelift::GrabReport report;
  if (framelift::OpenForGrab(decoder, stream.data(), length, report) == framelift::kOk) {
    framelift::RunGrabLoop(decoder, stream.data(), length, nullptr, report);
  }
  return report;
}

void BM_Grab(benchmark::State& state, std::string path, framelift::GrabMode mode) {
  std::vector<uint8_t> stream;
  if (!framelift_test::ReadFile(path, stream)) {
    state.SkipWithError("stream missing");
    return;
  }
  framelift::SetGrabMode(mode);
  const framelift::GrabReport report = Report(stream);
  const std::vector<uint8_t> input = framelift_test::HostBuffer(stream);
  for (auto _ : state) {
    void* block = FrameliftEx(input.data(), static_cast<uint32_t>(stream.size()), nullptr);
    benchmark::DoNotOptimize(block);
    GlobalFree(block);
  }
  framelift::SetGrabMode(framelift::GrabMode::kPlanned);
  state.counters["pictures"] = report.pictures;
  state.counters["decoded"] = report.decodedPictures;
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(stream.size()));
}

void Register(const std::string& label, const std::string& path) {
  benchmark::RegisterBenchmark(("BM_Grab/" + label).c_str(), BM_Grab, path, framelift::GrabMode::kPlanned)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark(("BM_GrabFullLoop/" + label).c_str(), BM_Grab, path, framelift::GrabMode::kFullLoop)
      ->Unit(benchmark::kMillisecond);
}

}  // namespace

int main(int argc, char** argv) {
  for (const char* name : {"m1_cif_1pic.m1v", "first_m2_hq.m2v", "first_m2_1080_30.m2v", "m2_576p_ipb.m2v",
                           "m2_1080_30.m2v", "m1_cif_ipb_30.m1v"}) {
    Register(name, framelift_test::DataPath(std::string("corpus/") + name));
  }
  if (const char* directory = std::getenv("FRAMELIFT_BENCH_STREAMS")) {
    std::vector<std::string> paths;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(directory, error)) {
      const std::string extension = entry.path().extension().string();
      if (extension == ".m1v" || extension == ".m2v") paths.push_back(entry.path().string());
    }
    std::sort(paths.begin(), paths.end());
    for (const std::string& path : paths) Register(std::filesystem::path(path).filename().string(), path);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
