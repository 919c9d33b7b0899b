// Command-line parsing: GNU-style long options, "--opt=value" and "--opt value", "-o FILE", "-oFILE".
#include "options.h"

#include "framelift_media.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>


namespace framelift_cli {

namespace {

// Matches one argument of argv at a time against one option. The index belongs to the caller: Take
// moves it on when it uses up the next argument as a value, so ParseOptions must pass its own loop
// variable.
class ArgumentReader {
 public:
  ArgumentReader(int argc, char** argv) : argc_(argc), argv_(argv) {}

  // True when argument i is the option `longName` (alone or as "--name=value") or the short
  // option `shortName` (alone or with its value attached, "-oFILE"); `shortName` may be null.
  // For an option with a value, the value is taken from the argument or from the next one.
  bool Take(int& i, const char* longName, const char* shortName, std::string* value, std::string& error,
            bool& failed) {
    // There are three outcomes: false when the argument is some other option, true when it was
    // taken, and true with `failed` set when it is this option but used wrongly. `i`, `value` and
    // `error` are untouched when the result is false.
    const char* arg = argv_[i];
    const size_t longLength = std::strlen(longName);
    const char* attached = nullptr;
    // The name must be followed by the end or by '=', so "--output" does not match "--output-dir"
    // and the order in which ParseOptions tries the options does not matter.
    if (std::strncmp(arg, longName, longLength) == 0 && (arg[longLength] == '\0' || arg[longLength] == '=')) {
      if (arg[longLength] == '=') {
        if (value == nullptr) {
          error = std::string("option ") + longName + " takes no value";
          failed = true;
          // True although it failed: the argument was recognised, and false would let the chain in
          // ParseOptions run on and replace this message with "unknown option".
          return true;
        }
        attached = arg + longLength + 1;
      }
    } else if (shortName != nullptr && std::strncmp(arg, shortName, 2) == 0 &&
               (arg[2] == '\0' || value != nullptr)) {
      // Here "-j4" gives the value "4". A flag gets this far only as its bare two characters;
      // "-hx" fails the condition above and ends up as an unknown option.
      if (arg[2] != '\0') attached = arg + 2;
    } else {
      return false;
    }
    if (value == nullptr) return true;
    // An attached value wins even when empty, so "--format=" does not swallow the next argument.
    // Otherwise the next argument is the value whatever it starts with: "-o -x" names the file
    // "-x". Moving `i` onto it keeps the loop from reading it again as an option or input.
    if (attached != nullptr) {
      *value = attached;
    } else if (i + 1 < argc_) {
      *value = argv_[++i];
    } else {
      // Names the option in the form the user typed: a second '-' means the long one.
      error = std::string("option ") + (arg[1] == '-' ? longName : shortName) + " needs a value";
      failed = true;
    }
    return true;
  }

 private:
  int argc_;
  char** argv_;
};

// A decimal number within [lowest, highest], nothing else.
bool ParseNumber(const std::string& text, long lowest, long highest, const char* option, long& number,
                 std::string& error) {
  // Stays null when strtol is not called, which is how empty and signed texts are turned down by
  // the test below.
  char* end = nullptr;
  errno = 0;
  // strtol reports overflow only through errno, which it never clears itself, hence the reset
  // before it.
  const long parsed = text.empty() || text[0] == '-' || text[0] == '+' ? 0 : std::strtol(text.c_str(), &end, 10);
  // Each part catches a different input: "12x" leaves `end` at the 'x', a number too large for
  // long sets errno, and 0 for a range from 1 is below `lowest`.
  if (end == nullptr || *end != '\0' || errno != 0 || parsed < lowest || parsed > highest) {
    error = std::string("invalid value '") + text + "' for " + option + ": give a number from " +
            std::to_string(lowest) + " to " + std::to_string(highest);
    return false;
  }
  // Written only on success, so a rejected text leaves the caller's number as it was.
  number = parsed;
  return true;
}

// Checks the combination of options and fills in the defaults that depend on others.
bool Resolve(Options& options, int displayAspect, const std::string& formatName, std::string& error) {
  // The checks run in order and the first that fails gives the one error line. Those on the output
  // come before the format is worked out, so the code below can rely on at most one of `output`
  // and `outputDir` being set.
  if (options.inputs.empty()) {
    error = "no input file given";
    return false;
  }
  // Standard input can be consumed only once, so a second "-" would find nothing left. A "-" given
  // after "--" counts too, as it is stored the same way.
  if (std::count(options.inputs.begin(), options.inputs.end(), std::string("-")) > 1) {
    error = "standard input (-) may be given only once";
    return false;
  }
  if (!options.output.empty() && !options.outputDir.empty()) {
    error = "give either -o OUTPUT or -d OUTDIR, not both";
    return false;
  }
  // Comes before the general check on several inputs below, so that a user who gave -o is told
  // what to use in its place.
  if (options.inputs.size() > 1 && !options.output.empty()) {
    error = "several inputs need -d OUTDIR instead of -o OUTPUT";
    return false;
  }
  if (options.inputs.size() > 1 && !options.yuvOutput.empty()) {
    error = "--yuv takes a single input";
    return false;
  }
  // --info is the one use of several inputs without a directory, since it needs no output file for
  // each.
  if (options.inputs.size() > 1 && options.outputDir.empty() && !options.info) {
    error = "several inputs need -d OUTDIR";
    return false;
  }
  if (!options.outputDir.empty() && (options.info || !options.yuvOutput.empty())) {
    error = "--info and --yuv cannot be combined with -d";
    return false;
  }
  // Only a count above 1 conflicts; "--jobs 1" equals the default and passes.
  if (options.info && options.jobs > 1) {
    error = "--info cannot be combined with --jobs";
    return false;
  }
  // Reached with one input, or with several and -d or --info. At least one of the four must ask
  // for some result.
  if (options.output.empty() && options.outputDir.empty() && options.yuvOutput.empty() && !options.info) {
    error = "nothing to do: give -o OUTPUT, -d OUTDIR, --yuv FILE or --info";
    return false;
  }
  if (!formatName.empty()) {
    // An explicit format beats the file extension: "--format bmp -o a.png" writes a BMP into
    // a.png.
    options.format = FormatFromName(formatName);
    if (options.format == ImageFormat::kNone) {
      error = "unknown format '" + formatName + "': give png, bmp or ppm";
      return false;
    }
  } else if (!options.output.empty()) {
    options.format = FormatFromFileName(options.output);
    if (options.format == ImageFormat::kNone) {
      error = "cannot tell the format of " + options.output + " (not .png, .bmp or .ppm): give --format";
      return false;
    }
  } else if (!options.outputDir.empty()) {
    // With only --yuv or --info none of these branches runs and the format stays kNone. Display
    // aspect is then off by default, unless the thumbnail preset is on.
    options.format = ImageFormat::kPng;
  }
  // The thumbnail preset keeps the display aspect whatever the format.
  options.displayAspect =
      displayAspect < 0 ? options.format == ImageFormat::kPng || options.thumbnail != 0 : displayAspect == 1;
  return true;
}

}  // namespace

// Goes through argv once, storing each option as it is met, and leaves checks between options to
// Resolve, since they may come in any order. A repeated option overwrites the earlier value, while
// inputs add up. Fields not named on the command line keep what `options` held on entry.
bool ParseOptions(int argc, char** argv, Options& options, std::string& error) {
  ArgumentReader reader(argc, argv);
  bool onlyInputs = false;
  bool failed = false;
  // Three states: -1 not given, 0 off, 1 on. Resolve needs the first to tell a default from a
  // choice, because the default depends on the format, which may come later.
  int displayAspect = -1;  // not given
  std::string formatName;
  // Shared by the options whose value needs parsing. It may still hold the text of an earlier
  // option when Take fails, so `failed` is tested before it is parsed.
  std::string number;
  long value = 0;
  for (int i = 1; i < argc && !failed; ++i) {
    const char* arg = argv[i];
    // A lone "-" is an input, not an option. After "--" everything is, so a file named "--info"
    // can be given.
    if (onlyInputs || arg[0] != '-' || std::strcmp(arg, "-") == 0) {
      options.inputs.push_back(arg);
    } else if (std::strcmp(arg, "--") == 0) {
      onlyInputs = true;
    } else if (reader.Take(i, "--help", "-h", nullptr, error, failed)) {
      options.help = true;
    } else if (reader.Take(i, "--version", nullptr, nullptr, error, failed)) {
      options.version = true;
    } else if (reader.Take(i, "--info", nullptr, nullptr, error, failed)) {
      options.info = true;
    } else if (reader.Take(i, "--output-dir", "-d", &options.outputDir, error, failed)) {
    } else if (reader.Take(i, "--output", "-o", &options.output, error, failed)) {
    } else if (reader.Take(i, "--yuv", nullptr, &options.yuvOutput, error, failed)) {
    } else if (reader.Take(i, "--format", nullptr, &formatName, error, failed)) {
    } else if (reader.Take(i, "--display-aspect", nullptr, nullptr, error, failed)) {
      displayAspect = 1;
    } else if (reader.Take(i, "--no-display-aspect", nullptr, nullptr, error, failed)) {
      displayAspect = 0;
    } else if (reader.Take(i, "--size", nullptr, &number, error, failed)) {
      // Take reports a missing value with its own message. Testing `failed` first keeps
      // ParseNumber from replacing that message.
      if (!failed && ParseNumber(number, 1, kMaxThumbnailSize, "--size", value, error))
        options.size = static_cast<uint32_t>(value);
      else
        failed = true;
    } else if (reader.Take(i, "--thumbnail", nullptr, &number, error, failed)) {
      if (!failed && ParseNumber(number, 1, kMaxThumbnailSize, "--thumbnail", value, error))
        options.thumbnail = static_cast<uint32_t>(value);
      else
        failed = true;
    } else if (reader.Take(i, "--no-reduced-decode", nullptr, nullptr, error, failed)) {
      options.reducedDecode = false;
    } else if (reader.Take(i, "--pictures", nullptr, &number, error, failed)) {
      if (!failed && ParseNumber(number, 1, FRAMELIFT_MEDIA_MAX_PICTURES, "--pictures", value, error))
        options.pictures = static_cast<int>(value);
      else
        failed = true;
    } else if (reader.Take(i, "--seek", nullptr, &number, error, failed)) {
      if (!failed && !ParseSeekPosition(number, options.seek, error)) failed = true;
    } else if (reader.Take(i, "--jobs", "-j", &number, error, failed)) {
      if (!failed && ParseNumber(number, 1, kMaxJobs, "--jobs", value, error))
        options.jobs = static_cast<int>(value);
      else
        failed = true;
    } else {
      // Also reached by a flag with characters attached, such as "-hv": short options cannot be
      // combined.
      error = std::string("unknown option ") + arg;
      failed = true;
    }
  }
  if (failed) return false;
  // Help and version need no input or output, so Resolve is skipped; it would reject "framelift
  // --help" for having no input. A bad option elsewhere on the line has already failed above.
  if (options.help || options.version) return true;
  return Resolve(options, displayAspect, formatName, error);
}

std::string UsageText() {
  return
      "Usage: framelift [OPTIONS] INPUT...\n"
      "Decode a short MPEG-1/MPEG-2 video stream and write its last picture in bitstream order.\n"
      "INPUT may be - for standard input: an elementary stream, or a program stream, transport\n"
      "stream, MP4/MOV, Matroska, MXF or AVI file with MPEG-1/MPEG-2 video.\n"
      "\n"
      "Output:\n"
      "  -o, --output FILE      write the picture to FILE; the format follows the extension\n"
      "                         (.png, .bmp, .ppm) unless --format is given\n"
      "  -d, --output-dir DIR   write one picture per INPUT into DIR, named after the input\n"
      "                         with the format's extension (png unless --format is given)\n"
      "      --format FORMAT    png, bmp or ppm\n"
      "      --size N           scale the picture down to fit in N x N (1 to 16384); smaller\n"
      "                         pictures are not enlarged\n"
      "      --display-aspect   resize to the display aspect ratio of the stream (pel aspect ratio\n"
      "                         for MPEG-1, display aspect ratio and display size for MPEG-2);\n"
      "                         the default for png\n"
      "      --no-display-aspect  keep the coded samples as they are; the default for bmp and ppm\n"
      "      --yuv FILE         write the picture's planes: 8-bit Y, then Cb, then Cr, cropped\n"
      "      --info             print the sequence parameters and the pictures decoded\n"
      "\n"
      "Decoding:\n"
      "      --thumbnail N      the thumbnail every desktop entry uses: the first intra frame from\n"
      "                         10 % into the input (later positions while the picture is nearly\n"
      "                         uniform), at its display aspect, fitting in N x N (1 to 16384)\n"
      "      --no-reduced-decode  make the thumbnail from the frame at full size, not from the\n"
      "                         frame reconstructed at 1/2, 1/4 or 1/8 when the size allows\n"
      "      --pictures N       give the decoder only the first N pictures (1 to 30, default 30)\n"
      "                         from the first sequence header, without the pictures that predict\n"
      "                         from before it (as at a seek, so a file cut anywhere is read):\n"
      "                         the stream is cut at the picture start code of picture N+1, so\n"
      "                         longer files give picture N; a cut that would leave the first\n"
      "                         field of a frame alone is made before that field\n"
      "      --seek POSITION    take the pictures from POSITION on instead of from the start: a\n"
      "                         percentage of the file (10%) or a time in seconds (from the\n"
      "                         container's index, else estimated from the group time codes or\n"
      "                         the bit rate, else counted reading forward, as in a pipe); the\n"
      "                         stream starts at the first sequence\n"
      "                         header there and pictures that predict from before it are left\n"
      "                         out; a nearly uniform (black) picture makes up to three later\n"
      "                         positions tried; past the last picture the last one is taken\n"
      "  -j, --jobs N           with several inputs, decode in N worker processes (1 to 64)\n"
      "\n"
      "  -h, --help             show this help and exit\n"
      "      --version          show the version and exit\n"
      "\n"
      "On a terminal, several inputs show a progress line; a summary and one line per failed\n"
      "input follow. A failed input writes no output file (one that exists is left as it was).\n"
      "\n"
      "Exit status: 0 success, 1 no picture could be produced, 2 usage error,\n"
      "3 unreadable input, 4 unwritable output (with several inputs: that of the first failure).\n";
}

}  // namespace framelift_cli
