// The runs-only deflate (cli/fast_deflate.h) on the bytes it is given in the tool: the rows of a
// picture after the Paeth filter, cut into bands of whole rows as the PNG writer cuts them. The
// picture is the tool's own, from a stream named by FRAMELIFT_PNG_BENCH_STREAM (default: the
// 1920 x 1080 corpus stream); its filtered rows are what the tool's PNG of it inflates to.
// Throughput is of filtered bytes, on one thread, for each way DeflateRuns can take (they write
// the same bytes).
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fast_deflate.h"
#include "framelift_media.h"
#include "image_writers.h"
#include "support/test_files.h"

namespace {

struct Filtered {
  size_t rowBytes = 0;
  std::vector<uint8_t> bytes;
};

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "deflate_bench: %s\n", what.c_str());
  std::exit(1);
}

uint32_t BigEndian(const uint8_t* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

// The filtered rows of a PNG file: its IDAT chunks' zlib stream inflated.
std::vector<uint8_t> InflatedIdat(const std::vector<uint8_t>& file, size_t expected) {
  std::vector<uint8_t> stream;
  for (size_t at = 8; at + 12 <= file.size();) {
    const uint32_t length = BigEndian(&file[at]);
    if (std::string(reinterpret_cast<const char*>(&file[at + 4]), 4) == "IDAT")
      stream.insert(stream.end(), file.begin() + static_cast<std::ptrdiff_t>(at + 8),
                    file.begin() + static_cast<std::ptrdiff_t>(at + 8 + length));
    at += 12 + length;
  }
  std::vector<uint8_t> out(expected);
  uLongf outLength = static_cast<uLongf>(expected);
  if (uncompress(out.data(), &outLength, stream.data(), static_cast<uLong>(stream.size())) != Z_OK || outLength != expected)
    Fail("the PNG does not inflate to its rows");
  return out;
}

// Index 0: 256-pixel thumbnail (display aspect ignored); 1: the whole picture.
const Filtered& Picture(int which) {
  static const std::vector<Filtered> pictures = [] {
    const char* named = std::getenv("FRAMELIFT_PNG_BENCH_STREAM");
    const std::string path = named != nullptr ? named : std::string(FRAMELIFT_TEST_DATA_DIR) + "/corpus/first_m2_1080_30.m2v";
    std::vector<Filtered> made(2);
    for (int i = 0; i < 2; ++i) {
      FrameliftMediaOptions options;
      FrameliftMediaDefaults(&options, sizeof options);
      options.display_aspect = 0;
      options.max_side = i == 0 ? 256 : 0;
      FrameliftImage image{};
      image.struct_size = sizeof image;
      if (FrameliftMediaPictureFromPath(path.c_str(), &options, &image) < 0) Fail("no picture from " + path);
      std::vector<uint8_t> file;
      std::string error;
      const framelift_cli::PngChoice choice{framelift_cli::PngFilters::kPaeth, framelift_cli::PngDeflate::kRunsOnly};
      if (!framelift_cli::EncodePng(image, file, error, choice)) Fail(error);
      made[i].rowBytes = 1 + 3 * size_t(image.width);
      made[i].bytes = InflatedIdat(file, made[i].rowBytes * size_t(image.height));
      FrameliftImageFree(&image);
    }
    return made;
  }();
  return pictures[static_cast<size_t>(which)];
}

// The PNG writer's bands: as many whole rows as fit in 32 KiB (at least one), more where there
// would be over 64 bands; the last ends the stream.
template <size_t (*Deflate)(const uint8_t*, size_t, bool, uint8_t*)>
void BM_DeflateRuns(benchmark::State& state) {
  const Filtered& picture = Picture(static_cast<int>(state.range(0)));
  const size_t rows = picture.bytes.size() / picture.rowBytes;
  const size_t bandRows = std::max<size_t>(1, std::max(32768 / picture.rowBytes, (rows + 63) / 64));
  const size_t bandBytes = bandRows * picture.rowBytes;
  std::vector<uint8_t> out(framelift_cli::DeflateRunsBound(bandBytes));
  size_t written = 0;
  for (auto _ : state) {
    written = 0;
    for (size_t at = 0; at < picture.bytes.size(); at += bandBytes) {
      const size_t n = std::min(bandBytes, picture.bytes.size() - at);
      written += Deflate(picture.bytes.data() + at, n, at + n == picture.bytes.size(), out.data());
      benchmark::DoNotOptimize(out.data());
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(picture.bytes.size()));
  state.counters["bytes"] = static_cast<double>(written);
}

template <framelift_cli::RunsPath path>
size_t DeflateWith(const uint8_t* data, size_t length, bool last, uint8_t* out) {
  return framelift_cli::DeflateRunsWith(path, data, length, last, out);
}

using framelift_cli::RunsPath;
BENCHMARK_TEMPLATE(BM_DeflateRuns, DeflateWith<RunsPath::kReference>)->ArgName("picture")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_DeflateRuns, DeflateWith<RunsPath::kPortable>)->ArgName("picture")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_DeflateRuns, DeflateWith<RunsPath::kSse2>)->ArgName("picture")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
