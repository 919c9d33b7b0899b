// Command-line parsing: accepted command lines with the settings they resolve to, and usage errors.
#include <gtest/gtest.h>

#include "options.h"

namespace framelift_cli {
namespace {

// Feeds argument lists to ParseOptions and checks either the settings they resolve to or the
// message they are refused with. Parse stands in for the shell: it puts the program name in front
// and builds the argv array from its own copy of the list, so the pointers last only until it
// returns. The tests are tables of rows, and each row gets a new Options and error string, so
// nothing set by one command line can show up in the next.
bool Parse(std::vector<std::string> args, Options& options, std::string& error) {
  args.insert(args.begin(), "framelift");
  std::vector<char*> argv;
  // Pointers are taken only after the insert above, which may move the strings. Indexing instead
  // of c_str() gives the writable char* that argv needs.
  for (std::string& arg : args) argv.push_back(&arg[0]);
  // As in main, argv ends with a null pointer that argc does not count: {"--help"} gives argc 2
  // and three entries.
  argv.push_back(nullptr);
  return ParseOptions(static_cast<int>(args.size()), argv.data(), options, error);
}

TEST(OptionsTest, AcceptedCommandLines) {
  struct Case {
    std::vector<std::string> args;
    // The format resolves from --format first, then from the output's extension in either case; -d
    // alone gives PNG, and --info or --yuv without a picture output gives kNone.
    ImageFormat format;
    // Without a flag this follows the format: true in the PNG rows, false in the others. Either
    // flag overrides it, as in the BMP row with --display-aspect.
    bool displayAspect;
    // 0 stands for no --size on the command line.
    uint32_t size;
    int pictures;
    int jobs;
  };
  const Case cases[] = {
      {{"in.m2v", "-o", "out.bmp"}, ImageFormat::kBmp, false, 0, 30, 1},
      {{"in.m2v", "-oout.png"}, ImageFormat::kPng, true, 0, 30, 1},
      {{"in.m2v", "--output=out.PPM"}, ImageFormat::kPpm, false, 0, 30, 1},
      {{"--format", "png", "--size", "256", "in.m2v", "-o", "/tmp/thumb"}, ImageFormat::kPng, true, 256, 30, 1},
      {{"--format=bmp", "--display-aspect", "in.m2v", "-o", "x.png"}, ImageFormat::kBmp, true, 0, 30, 1},
      {{"--no-display-aspect", "in.m2v", "-o", "x.png"}, ImageFormat::kPng, false, 0, 30, 1},
      {{"--pictures", "1", "in.m2v", "-o", "x.bmp"}, ImageFormat::kBmp, false, 0, 1, 1},
      {{"--pictures=30", "--size=16384", "in.m2v", "-o", "x.bmp"}, ImageFormat::kBmp, false, 16384, 30, 1},
      {{"-d", "out", "a.m2v", "b.m2v", "-j", "4"}, ImageFormat::kPng, true, 0, 30, 4},
      {{"--output-dir=out", "--format", "ppm", "--jobs=2", "a.m2v"}, ImageFormat::kPpm, false, 0, 30, 2},
      {{"-dout", "-j64", "-", "b.m2v"}, ImageFormat::kPng, true, 0, 30, 64},
      {{"--info", "a.m2v", "b.m2v"}, ImageFormat::kNone, false, 0, 30, 1},
      {{"--yuv", "out.yuv", "-"}, ImageFormat::kNone, false, 0, 30, 1},
      {{"-o", "x.bmp", "--", "-weird-name.m2v"}, ImageFormat::kBmp, false, 0, 30, 1},
  };
  for (const Case& c : cases) {
    Options options;
    std::string error;
    // A refused row ends the test, since its settings would mean nothing. The label reads args[0],
    // so a row here needs at least one argument.
    ASSERT_TRUE(Parse(c.args, options, error)) << c.args[0] << ": " << error;
    EXPECT_EQ(options.format, c.format) << c.args[0];
    EXPECT_EQ(options.displayAspect, c.displayAspect) << c.args[0];
    EXPECT_EQ(options.size, c.size) << c.args[0];
    EXPECT_EQ(options.pictures, c.pictures) << c.args[0];
    EXPECT_EQ(options.jobs, c.jobs) << c.args[0];
  }
}

TEST(OptionsTest, HelpAndVersionNeedNoInput) {
  for (const char* arg : {"--help", "-h", "--version"}) {
    Options options;
    std::string error;
    EXPECT_TRUE(Parse({arg}, options, error)) << arg;
    // Either flag will do, so one check serves all three spellings.
    EXPECT_TRUE(options.help || options.version) << arg;
  }
}

TEST(OptionsTest, UsageErrors) {
  struct Case {
    std::vector<std::string> args;
    const char* error;  // a part of the message
  };
  // Numeric rows sit just outside the accepted ranges: --size 16385, --pictures 31 and --jobs 65
  // fail where 16384, 30 and 64 pass above.
  const Case cases[] = {
      {{}, "no input file given"},
      {{"in.m2v"}, "nothing to do"},
      {{"in.m2v", "-o"}, "option -o needs a value"},
      {{"in.m2v", "--output"}, "option --output needs a value"},
      {{"in.m2v", "-o", "x.gif"}, "cannot tell the format of x.gif"},
      {{"in.m2v", "-o", "x.png", "--format", "gif"}, "unknown format 'gif'"},
      {{"in.m2v", "-o", "x.png", "--size", "0"}, "invalid value '0' for --size"},
      {{"in.m2v", "-o", "x.png", "--size", "16385"}, "invalid value '16385' for --size"},
      {{"in.m2v", "-o", "x.png", "--size", "12px"}, "invalid value '12px' for --size"},
      {{"in.m2v", "-o", "x.png", "--pictures", "0"}, "invalid value '0' for --pictures"},
      {{"in.m2v", "-o", "x.png", "--pictures", "31"}, "invalid value '31' for --pictures"},
      {{"in.m2v", "-o", "x.png", "--pictures", "-1"}, "invalid value '-1' for --pictures"},
      {{"-d", "out", "in.m2v", "--jobs", "65"}, "invalid value '65' for --jobs"},
      {{"in.m2v", "-o", "x.png", "--display-aspect=yes"}, "option --display-aspect takes no value"},
      {{"in.m2v", "-o", "x.png", "--frobnicate"}, "unknown option --frobnicate"},
      {{"a.m2v", "b.m2v", "-o", "x.png"}, "several inputs need -d OUTDIR instead of -o OUTPUT"},
      {{"a.m2v", "b.m2v", "--format", "png"}, "several inputs need -d OUTDIR"},
      {{"a.m2v", "-o", "x.png", "-d", "out"}, "either -o OUTPUT or -d OUTDIR"},
      {{"a.m2v", "b.m2v", "--yuv", "x.yuv"}, "--yuv takes a single input"},
      {{"a.m2v", "-d", "out", "--info"}, "cannot be combined with -d"},
      {{"a.m2v", "--info", "-j", "2"}, "--info cannot be combined with --jobs"},
      {{"-", "-", "-d", "out"}, "standard input (-) may be given only once"},
  };
  for (const Case& c : cases) {
    Options options;
    std::string error;
    // Labelled by the expected message because the first row has no arguments to print.
    EXPECT_FALSE(Parse(c.args, options, error)) << c.error;
    EXPECT_NE(error.find(c.error), std::string::npos) << "got: " << error << "\nwanted: " << c.error;
  }
}

}  // namespace
}  // namespace framelift_cli
