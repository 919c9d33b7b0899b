// Command-line options of the framelift tool.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "image_writers.h"
#include "seek_option.h"

namespace framelift_cli {

// Exit codes.
enum ExitCode : int {
  kExitOk = 0,
  kExitNoPicture = 1,   // no picture could be produced from an input
  kExitUsage = 2,       // bad command line
  kExitBadInput = 3,    // an input could not be read
  kExitBadOutput = 4,   // an output could not be written
};

constexpr int kMaxJobs = 64;
constexpr uint32_t kMaxThumbnailSize = 16384;

struct Options {
  std::vector<std::string> inputs;
  std::string output;      // -o: one picture file
  std::string outputDir;   // -d: one picture file per input
  std::string yuvOutput;   // --yuv: planar Y, Cb, Cr
  ImageFormat format = ImageFormat::kNone;  // resolved: --format, else -o's extension, else png for -d
  uint32_t size = 0;       // --size: fit in size x size; 0 keeps the picture's size
  bool displayAspect = false;  // resolved: --[no-]display-aspect, else on for png only
  int pictures = 30;       // --pictures: how many pictures the library is given
  SeekPosition seek;       // --seek: where the pictures are taken from
  uint32_t thumbnail = 0;  // --thumbnail N: the thumbnail preset, fitting in N x N
  bool reducedDecode = true;  // off with --no-reduced-decode
  int jobs = 1;            // --jobs: worker processes for several inputs
  bool info = false;       // --info
  bool help = false;
  bool version = false;
};

// Parses argv. On a usage error returns false and sets `error` to one line.
bool ParseOptions(int argc, char** argv, Options& options, std::string& error);

// The --help text.
std::string UsageText();

}  // namespace framelift_cli
