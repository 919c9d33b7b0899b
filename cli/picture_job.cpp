// The picture file of one input.
#include "picture_job.h"

#include <vector>

#include "options.h"
#include "output_file.h"
#include "stage_timings.h"

namespace framelift_cli {

// Encodes the whole file in memory before the output is opened, so a picture that cannot be
// encoded leaves an existing output file untouched. The exit code tells an encoding failure from a
// write failure.
JobResult WriteImageFile(const FrameliftImage& image, const std::string& input, const std::string& output,
                         ImageFormat format, const PngChoice& png) {
  std::vector<uint8_t> file;
  std::string error;
  bool encoded = false;
  switch (format) {
    case ImageFormat::kPng: encoded = EncodePng(image, file, error, png); break;
    case ImageFormat::kPpm: encoded = EncodePpm(image, file, error); break;
    case ImageFormat::kBmp: encoded = EncodeBmp(image, file, error); break;
    case ImageFormat::kNone: error = "no output format"; break;
  }
  // Marked before the result is looked at, so the time of a failed encoding is counted too.
  MarkStage(Stage::kEncode);
  if (!encoded) return JobResult{kExitNoPicture, "no picture could be produced from " + InputName(input) + ": " + error};
  const bool written = WriteOutputFile(output, {{file.data(), file.size()}}, error);
  MarkStage(Stage::kWrite);
  if (!written) return JobResult{kExitBadOutput, "cannot write " + output + ": " + error};
  return JobResult();
}

JobResult WritePictureFile(const std::string& input, const std::string& output, const PictureSettings& settings) {
  StartTimings();
  InputPicture picture;
  TakePicture(input, settings, FRAMELIFT_PIXELS_RGB24, picture);
  MarkStage(Stage::kMediaCall);
  picture.Warn(input);
  JobResult result = picture.Result(input);
  // A damaged picture has kExitOk as well and is written after its warning. On failure `output` is
  // not touched.
  if (result.exitCode == kExitOk) result = WriteImageFile(picture.image, input, output, settings.format, PngChoiceFor(settings));
  // Printed for failed inputs too.
  PrintTimings(InputName(input));
  return result;
}

}  // namespace framelift_cli
