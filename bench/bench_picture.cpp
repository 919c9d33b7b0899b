// The PNG benches' picture, and its rows filtered and banded as the PNG writer does.
#include "bench_picture.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "png_filter.h"

namespace framelift_bench {

namespace {

constexpr size_t kBandBytes = 32768;  // cli/png_writer.cpp's bands
constexpr size_t kMaxBands = 64;

}  // namespace

// The result borrows the vector's memory: it holds good only while this picture lives and its
// pixels are not resized. The const_cast is there because the image's pointer field is not const.
FrameliftImage RgbPicture::View() const {
  FrameliftImage image{};
  image.struct_size = sizeof image;
  image.width = static_cast<int32_t>(width);
  image.height = static_cast<int32_t>(height);
  image.stride = static_cast<int32_t>(width * 3);
  image.pixel_format = FRAMELIFT_PIXELS_RGB24;
  image.pixels = const_cast<uint8_t*>(pixels.data());
  return image;
}

RgbPicture BenchPicture(int maxSide, const char* bench) {
  const char* named = std::getenv("FRAMELIFT_PNG_BENCH_STREAM");
  const std::string path = named != nullptr ? named : std::string(FRAMELIFT_TEST_DATA_DIR) + "/corpus/first_m2_1080_30.m2v";
  FrameliftMediaOptions options;
  FrameliftMediaDefaults(&options, sizeof options);
  options.display_aspect = 0;
  options.max_side = maxSide;
  FrameliftImage image{};
  image.struct_size = sizeof image;
  if (FrameliftMediaPictureFromPath(path.c_str(), &options, &image) < 0) {
    std::fprintf(stderr, "%s: no picture from %s: %s\n", bench, path.c_str(), image.message);
    std::exit(1);
  }
  RgbPicture picture;
  picture.width = static_cast<uint32_t>(image.width);
  picture.height = static_cast<uint32_t>(image.height);
  const size_t rowBytes = size_t{picture.width} * 3;
  picture.pixels.resize(rowBytes * picture.height);
  // Copied row by row because the source stride may be wider than the samples; the copy drops that
  // padding, which is why View can give width * 3 as its stride.
  for (uint32_t y = 0; y < picture.height; ++y)
    std::memcpy(picture.pixels.data() + y * rowBytes, image.pixels + y * size_t(image.stride), rowBytes);
  FrameliftImageFree(&image);
  return picture;
}

FilteredRows PaethBands(const RgbPicture& picture) {
  const framelift_cli::PngFilterKernels& kernels = framelift_cli::BestPngFilterKernels();
  const size_t n = size_t{picture.width} * 3, height = picture.height;
  FilteredRows rows;
  rows.rowBytes = n + 1;
  rows.bytes.resize(rows.rowBytes * height);
  // Stands in for the row above the first one, which the Paeth filter takes as zeros.
  const std::vector<uint8_t> zero(n, 0);
  for (size_t y = 0; y < height; ++y) {
    const uint8_t* row = picture.pixels.data() + y * n;
    uint8_t* out = rows.bytes.data() + y * rows.rowBytes;
    out[0] = 4;
    framelift_cli::FilterPngRow(kernels, 4, row, y > 0 ? row - n : zero.data(), n, out + 1);
  }
  // Whole rows only. At 1920 x 1080 a row is 5761 bytes, so 5 rows fit in 32768, but 64 bands need
  // ceil(1080 / 64) = 17; the larger wins and gives 64 bands. At 256 x 144 a row is 769 bytes and
  // 42 rows win over 3. The outer max keeps a band from being empty.
  const size_t bandRows = std::max<size_t>(1, std::max(kBandBytes / rows.rowBytes, (height + kMaxBands - 1) / kMaxBands));
  rows.bandBytes = rows.rowBytes * bandRows;
  return rows;
}

}  // namespace framelift_bench
