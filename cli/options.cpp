// Command-line parsing: GNU-style long options, "--opt=value" and "--opt value", "-o FILE".
#include "options.h"

#include <cstring>

namespace framelift_cli {

namespace {

// Takes the value of an option from "--name=value" or from the next argument.
bool TakeValue(int argc, char** argv, int& i, const char* name, std::string& value, std::string& error) {
  const char* arg = argv[i];
  const size_t length = std::strlen(name);
  if (std::strncmp(arg, name, length) == 0 && arg[length] == '=') {
    value = arg + length + 1;
    return true;
  }
  if (i + 1 >= argc) {
    error = std::string("option ") + name + " needs a value";
    return false;
  }
  value = argv[++i];
  return true;
}

bool Matches(const char* arg, const char* name) {
  const size_t length = std::strlen(name);
  return std::strncmp(arg, name, length) == 0 && (arg[length] == '\0' || arg[length] == '=');
}

}  // namespace

bool ParseOptions(int argc, char** argv, Options& options, std::string& error) {
  bool onlyInputs = false;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (onlyInputs || arg[0] != '-' || std::strcmp(arg, "-") == 0) {
      options.inputs.push_back(arg);
    } else if (std::strcmp(arg, "--") == 0) {
      onlyInputs = true;
    } else if (std::strcmp(arg, "-h") == 0 || std::strcmp(arg, "--help") == 0) {
      options.help = true;
    } else if (std::strcmp(arg, "--version") == 0) {
      options.version = true;
    } else if (std::strcmp(arg, "--info") == 0) {
      options.info = true;
    } else if (std::strcmp(arg, "-o") == 0 || Matches(arg, "--output")) {
      if (!TakeValue(argc, argv, i, std::strcmp(arg, "-o") == 0 ? "-o" : "--output", options.output, error))
        return false;
    } else if (std::strncmp(arg, "-o", 2) == 0) {
      options.output = arg + 2;
    } else if (Matches(arg, "--yuv")) {
      if (!TakeValue(argc, argv, i, "--yuv", options.yuvOutput, error)) return false;
    } else {
      error = std::string("unknown option ") + arg;
      return false;
    }
  }
  if (options.help || options.version) return true;
  if (options.inputs.empty()) {
    error = "no input file given";
    return false;
  }
  if (options.inputs.size() > 1) {
    error = "only one input file may be given";
    return false;
  }
  if (options.output.empty() && options.yuvOutput.empty() && !options.info) {
    error = "nothing to do: give -o OUTPUT.bmp, --yuv FILE or --info";
    return false;
  }
  return true;
}

std::string UsageText() {
  return
      "Usage: framelift [OPTIONS] INPUT\n"
      "Decode a short MPEG-1/MPEG-2 video stream (at most 30 pictures) and write its last picture\n"
      "in bitstream order. INPUT may be - for standard input.\n"
      "\n"
      "  -o, --output FILE  write the picture as a 24-bit .bmp file\n"
      "      --yuv FILE     write the picture's planes: 8-bit Y, then Cb, then Cr, cropped\n"
      "      --info         print the sequence parameters and the pictures decoded\n"
      "  -h, --help         show this help and exit\n"
      "      --version      show the version and exit\n"
      "\n"
      "Exit status: 0 success, 1 no picture could be produced, 2 usage error,\n"
      "3 unreadable input, 4 unwritable output.\n";
}

}  // namespace framelift_cli
