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

struct PngChoice {
  int level;           // 1 to 9, named in the zlib header (RFC 1950 FLEVEL); the deflates are the tool's own
  PngFilters filters;
  bool runsOnly = false;  // deflate codes runs of one byte only (cli/fast_deflate.h), no other matches
  // Runs only, unless a trial on three bands of rows spread over the picture, deflated with all
  // matches (cli/match_deflate.h), comes out more than 4 % smaller than with runs only: then all
  // matches.
  bool measured = false;
};

// What every PNG the tool writes is encoded with, chosen by measurement (bench/png_bench.cpp,
// docs/tool_output.md): zlib level 4 is where lazy matching starts and sizes drop; with the Paeth
// filter on every row, files are within 2 % of libpng's defaults (level 6, a filter chosen per row)
// in about half their time for 256-pixel thumbnails and 40 % for 1920 x 1080 pictures. Measured
// between runs only and all matches: camera pictures come out smaller with runs only in 40 % of
// the time, pictures whose rows repeat keep all matches. All matches then went from zlib's level 4
// to DeflateMatches, in 0.28 of its time with files 4 % smaller (b_1080p_ippp).
constexpr PngChoice kPngChoice{4, PngFilters::kPaeth, false, true};
// What --thumbnail's PNG is encoded with: after the Paeth filter a small picture of camera-like
// video holds few matches longer than a run, and runs alone gave files no larger than
// kPngChoice's in 40 % of its time (docs/thumbnails.md).
constexpr PngChoice kThumbnailPngChoice{4, PngFilters::kPaeth, true};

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
