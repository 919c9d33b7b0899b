// The picture the PNG benches time: the tool's own, through the media call, from the stream named
// by FRAMELIFT_PNG_BENCH_STREAM (default: the 1920 x 1080 corpus stream); and its rows as the PNG
// writer filters and bands them for its deflates.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "framelift_media.h"

namespace framelift_bench {

// A picture of the media call, as RGB24 rows.
struct RgbPicture {
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> pixels;
  FrameliftImage View() const;
};

// The bench stream's picture, its display aspect ignored, fitting in maxSide x maxSide (0: the
// decoded size). Without one, says so on standard error after the bench's name and exits.
RgbPicture BenchPicture(int maxSide, const char* bench);

// A picture's rows, each as filter type 4 (ISO/IEC 15948 9.2) by the tool's own Paeth kernel, and
// the PNG writer's bands of them: as many whole rows as fit in 32 KiB (at least one), more where
// there would be over 64 bands.
struct FilteredRows {
  size_t rowBytes = 0;  // the filter type byte and the samples
  size_t bandBytes = 0;  // the last band may be shorter
  std::vector<uint8_t> bytes;
};
FilteredRows PaethBands(const RgbPicture& picture);

}  // namespace framelift_bench
