// framelift: write a picture of MPEG-1/MPEG-2 video files as .png, .bmp or .ppm files, or as planes.
#include <sys/stat.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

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
  settings.thumbnail = options.thumbnail;
  settings.reducedDecode = options.reducedDecode;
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

// One input: its picture file, its report and its planes, as asked.
int RunInput(const Options& options, const std::string& input) {
  StartTimings();
  const PictureSettings settings = SettingsOf(options);
  // The planes come from a call of their own: standard input is then read whole first.
  std::vector<uint8_t> stdinBytes;
  const bool twoCalls = !options.yuvOutput.empty() && !options.output.empty();
  if (twoCalls && input == "-") {
    std::string error;
    if (!ReadStandardInput(stdinBytes, error)) return Report(JobResult{kExitBadInput, "cannot read standard input: " + error});
  }
  const std::vector<uint8_t>* bytes = twoCalls && input == "-" ? &stdinBytes : nullptr;
  InputPicture picture;
  const bool planesOnly = options.output.empty() && !options.yuvOutput.empty();
  TakePicture(input, settings, planesOnly ? FRAMELIFT_PIXELS_YUV_PLANES : FRAMELIFT_PIXELS_RGB24, picture, bytes);
  MarkStage(Stage::kMediaCall);
  picture.Warn(input);
  // Refusals and unreadable inputs end here; a decode without a picture is still reported.
  const bool decoded = picture.status >= 0 || picture.status == FRAMELIFT_MEDIA_NO_PICTURE ||
                       picture.status == FRAMELIFT_MEDIA_TOO_LARGE;
  if (!decoded || (picture.status < 0 && !options.output.empty())) return Report(picture.Result(input));
  if (!options.output.empty()) {
    const JobResult written = WriteImageFile(picture.image, input, options.output, settings.format,
                                              PngChoiceFor(settings));
    PrintTimings(InputName(input));
    const int status = Report(written);
    if (status != kExitOk) return status;
  }
  if (options.info) PrintInfo(input, picture);
  if (picture.status < 0) return Report(picture.Result(input));
  if (options.yuvOutput.empty()) return kExitOk;
  if (planesOnly) return Report(WritePlanes(picture, options.yuvOutput));
  InputPicture planes;
  TakePicture(input, settings, FRAMELIFT_PIXELS_YUV_PLANES, planes, bytes);
  if (planes.status < 0) return Report(planes.Result(input));
  return Report(WritePlanes(planes, options.yuvOutput));
}

// The process frees and allocates again the media call's buffers of a megabyte or more (a read
// backing off from a seek position allocates them once per window): glibc would give each back to
// the system when freed and take fresh pages, each faulted in anew. The process is short-lived,
// so freed memory is kept for the next allocation instead.
void KeepFreedMemory() {
#if defined(__GLIBC__)
  constexpr int kLargest = 256 << 20;
  mallopt(M_MMAP_THRESHOLD, kLargest);
  mallopt(M_TRIM_THRESHOLD, kLargest);
#endif
}

}  // namespace

int main(int argc, char** argv) {
  KeepFreedMemory();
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
    if (exitCode == kExitOk) exitCode = status;
  }
  return exitCode;
}
