// Encoding a picture as a .png, .ppm or .bmp file in memory; the caller writes the bytes out.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "image.h"

namespace framelift_cli {

enum class ImageFormat { kNone, kBmp, kPng, kPpm };

// "bmp", "png", "ppm" (any case) to a format; kNone for anything else.
ImageFormat FormatFromName(const std::string& name);
// The format named by a file name's extension (.bmp, .png, .ppm in any case), or kNone.
ImageFormat FormatFromFileName(const std::string& fileName);
// "bmp", "png" or "ppm".
const char* FormatExtension(ImageFormat format);

// Row filters (ISO/IEC 15948 9.2) the PNG encoder may choose among, per row.
enum class PngFilters { kNone, kSub, kUp, kPaeth, kAll };

// How the bands of filtered rows are deflated.
enum class PngDeflate {
  kRunsOnly,  // runs of one byte only (cli/fast_deflate.h), no other matches
  kMatches,   // matches at any distance of the window (cli/match_deflate.h)
  // Runs only, unless a trial on three bands of rows spread over the picture comes out more than
  // 4 % smaller with all matches: then all matches.
  kMeasured,
};

struct PngChoice {
  PngFilters filters;
  PngDeflate deflate;
};

// What every PNG the tool writes is encoded with, chosen by measurement (bench/png_bench.cpp,
// docs/tool_output.md): the Paeth filter on every row gives files within 2 % of libpng's defaults
// (zlib level 6, a filter chosen per row); camera pictures come out smaller with runs only,
// pictures of smooth gradients or repeating rows with matches (b_1080p_ippp: 4 % smaller).
constexpr PngChoice kPngChoice{PngFilters::kPaeth, PngDeflate::kMeasured};
// What --thumbnail's PNG is encoded with: after the Paeth filter a small picture of camera-like
// video holds few matches longer than a run, and runs alone gave files no larger than
// kPngChoice's in 40 % of its time (docs/thumbnails.md).
constexpr PngChoice kThumbnailPngChoice{PngFilters::kPaeth, PngDeflate::kRunsOnly};

// Each encodes the media call's RGB24 picture (image.h) and returns false with `error` set (one
// line) when it is not one or cannot be encoded. EncodePng
// deflates bands of rows on several threads (png_writer.cpp); the file depends on the picture and
// the choice only.
bool EncodePng(const FrameliftImage& image, std::vector<uint8_t>& file, std::string& error,
               const PngChoice& choice = kPngChoice);
bool EncodePpm(const FrameliftImage& image, std::vector<uint8_t>& file, std::string& error);
// A 24-bit bottom-up bitmap with the same headers as the library's bitmaps.
bool EncodeBmp(const FrameliftImage& image, std::vector<uint8_t>& file, std::string& error);

}  // namespace framelift_cli
