// Command-line options of the framelift tool.
#pragma once
#include <string>
#include <vector>

namespace framelift_cli {

// Exit codes.
enum ExitCode : int {
  kExitOk = 0,
  kExitNoPicture = 1,   // no picture could be produced from an input
  kExitUsage = 2,       // bad command line
  kExitBadInput = 3,    // an input could not be read
  kExitBadOutput = 4,   // an output could not be written
};

struct Options {
  std::vector<std::string> inputs;
  std::string output;      // -o: bitmap file
  std::string yuvOutput;   // --yuv: planar Y, Cb, Cr
  bool info = false;       // --info
  bool help = false;
  bool version = false;
};

// Parses argv. On a usage error returns false and sets `error` to one line.
bool ParseOptions(int argc, char** argv, Options& options, std::string& error);

// The --help text.
std::string UsageText();

}  // namespace framelift_cli
