// The thumbnail preset against the entry it replaces, through the media call: for each file named
// on the command line, the median time of a 256-pixel RGB thumbnail made with
// FrameliftMediaThumbnailDefaults (the first intra frame from 10 %) and with the former desktop
// entry's options (the last of 30 pictures from 10 %), the two alternated, and the pictures each
// decoded. Run: thumbnail_preset_bench [-n N] [-s SIZE] FILE...
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "framelift_media.h"

namespace {

double Seconds(const char* path, const FrameliftMediaOptions& options, int& decoded) {
  FrameliftImage image;
  std::memset(&image, 0, sizeof image);
  image.struct_size = sizeof image;
  const auto start = std::chrono::steady_clock::now();
  const int32_t status = FrameliftMediaPictureFromPath(path, &options, &image);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  decoded = status >= 0 ? image.pictures_decoded : -1;
  FrameliftImageFree(&image);
  return seconds;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 7;
  int size = 256;
  int first = 1;
  for (; first + 1 < argc && argv[first][0] == '-'; first += 2) {
    if (std::strcmp(argv[first], "-n") == 0) runs = std::atoi(argv[first + 1]);
    if (std::strcmp(argv[first], "-s") == 0) size = std::atoi(argv[first + 1]);
  }
  FrameliftMediaOptions preset;
  FrameliftMediaThumbnailDefaults(&preset, sizeof preset, size);
  FrameliftMediaOptions former;
  FrameliftMediaDefaults(&former, sizeof former);
  former.seek_kind = FRAMELIFT_SEEK_PERCENT;
  former.seek_value = 10;
  former.max_side = size;
  std::printf("%-28s %12s %8s %12s %8s %8s\n", "file", "preset ms", "decoded", "former ms", "decoded", "ratio");
  double presetTotal = 0, formerTotal = 0;
  for (int f = first; f < argc; ++f) {
    std::vector<double> a, b;
    int decodedA = 0, decodedB = 0;
    for (int r = 0; r < runs; ++r) {
      a.push_back(Seconds(argv[f], preset, decodedA));
      b.push_back(Seconds(argv[f], former, decodedB));
    }
    const double ma = Median(a) * 1e3, mb = Median(b) * 1e3;
    presetTotal += ma;
    formerTotal += mb;
    const char* name = std::strrchr(argv[f], '/') != nullptr ? std::strrchr(argv[f], '/') + 1 : argv[f];
    std::printf("%-28s %12.2f %8d %12.2f %8d %8.3f\n", name, ma, decodedA, mb, decodedB, ma / mb);
  }
  std::printf("%-28s %12.2f %8s %12.2f %8s %8.3f\n", "TOTAL", presetTotal, "", formerTotal, "",
              formerTotal > 0 ? presetTotal / formerTotal : 0);
  return 0;
}
