// framelift: write the last picture of short MPEG video streams as .png, .bmp or .ppm files, or as planes.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "batch_runner.h"
#include "info_report.h"
#include "options.h"
#include "output_file.h"
#include "output_names.h"
#include "picture_job.h"
#include "stage_timings.h"
#include "video_source.h"

using namespace framelift_cli;

namespace {

// Parses the command line and runs one of two modes: a batch that writes into a directory, or the
// inputs one after another with a picture file, a report and planes as asked. Failures are printed
// to stderr through Fail or Report and travel back as exit codes, which main turns into the status
// of the process.
void Fail(const std::string& line) { std::fprintf(stderr, "framelift: %s\n", line.c_str()); }

// Prints only failures and hands the code back, so that callers can report and return in one
// statement.
int Report(const JobResult& result) {
  if (result.exitCode != kExitOk) Fail(result.message);
  return result.exitCode;
}

PictureSettings SettingsOf(const Options& options) {
  PictureSettings settings;
  settings.format = options.format;
  settings.size = options.size;
  settings.displayAspect = options.displayAspect;
  settings.pictures = options.pictures;
  settings.seek = options.seek;
  return settings;
}

// -d OUTDIR: every input to its own file.
int RunOutputDir(const Options& options) {
  struct stat status {};
  // The directory has to exist already; it is not created here.
  if (stat(options.outputDir.c_str(), &status) != 0) {
    Fail("cannot write " + options.outputDir + ": " + std::strerror(errno));
    return kExitBadOutput;
  }
  if (!S_ISDIR(status.st_mode)) {
    Fail("cannot write " + options.outputDir + ": not a directory");
    return kExitBadOutput;
  }
  std::vector<BatchItem> items;
  std::string error;
  // A failed plan ends the run as a usage error before RunBatch starts.
  if (!PlanOutputs(options.inputs, options.outputDir, options.format, items, error)) {
    Fail(error);
    return kExitUsage;
  }
  return RunBatch(items, SettingsOf(options), options.jobs);
}

// One input read once: its picture file, its report and its planes, as asked.
int RunInput(const Options& options, const std::string& input) {
  StartTimings();
  VideoSource source;
  JobResult result = source.Open(input);
  if (result.exitCode != kExitOk) return Report(result);
  const PictureSettings settings = SettingsOf(options);
  std::vector<uint8_t> stream;
  LibraryPicture picture;
  InputFacts facts;
  result = ChoosePicture(source, settings, stream, picture, facts.offset);
  if (result.exitCode != kExitOk) return Report(result);
  facts.container = source.ContainerName();
  // Taken after ChoosePicture, so that the count includes what choosing the picture read.
  facts.bytesRead = source.Reader().BytesRead();
  if (!options.output.empty()) {
    const JobResult written =
        WriteDecodedPicture(input, stream.data(), stream.size(), std::move(picture), options.output, settings);
    // Printed before the result is checked, so timings appear for a failed write too. The picture
    // has been moved from by now; the report below works from the stream bytes.
    PrintTimings(InputName(input));
    const int status = Report(written);
    // A failed write skips the report and planes of this input.
    if (status != kExitOk) return status;
  }
  if (options.info || !options.yuvOutput.empty())
    return Report(ReportAndWritePlanes(input, stream, options.pictures, options.info, options.yuvOutput, facts));
  return kExitOk;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  std::string error;
  if (!ParseOptions(argc, argv, options, error)) {
    Fail(error);
    std::fprintf(stderr, "Try 'framelift --help' for more information.\n");
    return kExitUsage;
  }
  if (options.help) {
    std::fputs(UsageText().c_str(), stdout);
    return kExitOk;
  }
  if (options.version) {
    std::printf("framelift %s\n", FRAMELIFT_VERSION_STRING);
    return kExitOk;
  }
  if (!options.outputDir.empty()) return RunOutputDir(options);
  int exitCode = kExitOk;
  for (const std::string& input : options.inputs) {
    const int status = RunInput(options, input);
    // Keeps the first failure while the remaining inputs still run: statuses 0, 3, 2 would give 3.
    if (exitCode == kExitOk) exitCode = status;
  }
  return exitCode;
}
