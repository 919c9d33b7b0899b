// Whole-call time of FrameliftEx on corpus streams (intra pictures, the 30-picture 1080 stream), in
// the planned loop and in the full loop. Counters: pictures of the call and pictures decoded by
// the planned loop. BM_FirstPicture: the first picture alone with its bitmap, at full size
// (factor 1) and through the reduced decode (2, 4, 8) when it is intra. Streams in the directory
// named by the environment variable FRAMELIFT_BENCH_STREAMS (*.m1v, *.m2v) are timed as well, for
// instance
//   FRAMELIFT_BENCH_STREAMS=/path/to/streams build/bench/grab_bench
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "api/grab_loop.h"
#include "api/reduced_picture.h"
#include "api/video_decoder.h"
#include "output/colour_tables.h"
#include "framelift.h"
#include "support/test_files.h"

namespace {

// Times FrameliftEx on whole streams held in memory, with two benchmarks per stream: planned loop
// and full loop. Report first runs the stream once, untimed, through OpenForGrab and RunGrabLoop
// to get the picture counts, which the timed call does not hand back. The mode is set outside any
// decoder object, so BM_Grab sets it before both runs and puts kPlanned back at the end.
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

// The first frame (a frame picture or a field pair) with its packed bitmap; `factor` 1 is the
// ordinary decode, 2, 4 and 8 the reduced one.
void BM_FirstPicture(benchmark::State& state, std::string path) {
  std::vector<uint8_t> stream;
  if (!framelift_test::ReadFile(path, stream)) {
    state.SkipWithError("stream missing");
    return;
  }
  const int32_t length = static_cast<int32_t>(stream.size());
  const int32_t factor = static_cast<int32_t>(state.range(0));
  framelift::ReducedPicture probe;
  if (framelift::DecodeReducedIntra(stream.data(), length, 2, probe) != framelift::kOk) {
    state.SkipWithError("the first picture is not intra throughout");
    return;
  }
  std::vector<uint8_t> dib(40 + (size_t{probe.planeWidth[0]} * 6 + 4) * probe.planeHeight[0] * 2);
  for (auto _ : state) {
    if (factor == 1) {
      framelift::CVideoDecoder decoder;
      uint16_t width = 0, height = 0;
      if (decoder.Open(stream.data(), length, framelift::grabRingSize) == framelift::kOk &&
          decoder.DecodePicture() >= 0 &&
          (probe.info.pictureStructure == 3 || (decoder.NextPicture() == framelift::kOk && decoder.DecodePicture() >= 0))) {
        benchmark::DoNotOptimize(decoder.WritePackedDib(dib.data(), &width, &height, framelift::kMatrixAsSignalled));
      }
    } else {
      framelift::ReducedPicture picture;
      benchmark::DoNotOptimize(framelift::DecodeReducedIntra(stream.data(), length, factor, picture));
    }
  }
}

void Register(const std::string& label, const std::string& path) {
  benchmark::RegisterBenchmark(("BM_FirstPicture/" + label).c_str(), BM_FirstPicture, path)
      ->ArgName("factor")
      ->Arg(1)
      ->Arg(2)
      ->Arg(4)
      ->Arg(8)
      ->Unit(benchmark::kMillisecond);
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
    // With the error_code overload, a directory that cannot be opened gives an empty range instead
    // of an exception.
    for (const auto& entry : std::filesystem::directory_iterator(directory, error)) {
      const std::string extension = entry.path().extension().string();
      if (extension == ".m1v" || extension == ".m2v") paths.push_back(entry.path().string());
    }
    // Directory order is unspecified; sorting keeps the order of the results stable between runs.
    std::sort(paths.begin(), paths.end());
    for (const std::string& path : paths) Register(std::filesystem::path(path).filename().string(), path);
  }
  // Registration has to be finished before RunSpecifiedBenchmarks, which runs what is registered
  // by then.
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
