// The tool's one call into the library: the media call for an input named on the command line
// ("-": standard input), with the settings of the command line.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "framelift_media.h"
#include "image_writers.h"
#include "seek_option.h"

namespace framelift_cli {

struct PictureSettings {
  ImageFormat format = ImageFormat::kBmp;
  uint32_t size = 0;          // fit in size x size; 0 keeps the size
  bool displayAspect = false;
  int pictures = 30;          // pictures handed to the decoder
  SeekPosition seek;          // where they are taken from
  uint32_t thumbnail = 0;     // the thumbnail preset at this size (an explicit --seek still holds)
  bool reducedDecode = true;  // the preset's reduced decode (off: --no-reduced-decode)
};

// kExitOk, or an exit code with the error line to show after "framelift: ".
struct JobResult {
  int exitCode = 0;
  std::string message;
};

// How an input is named in messages ("standard input" for "-").
std::string InputName(const std::string& input);

// A picture taken from an input; its pixels are freed with it.
class InputPicture {
 public:
  InputPicture();
  InputPicture(const InputPicture&) = delete;
  InputPicture& operator=(const InputPicture&) = delete;
  ~InputPicture() { FrameliftImageFree(&image); }

  int32_t status = FRAMELIFT_MEDIA_BAD_ARGUMENT;
  FrameliftImage image;

  // kExitOk for a picture (a damaged one too), else the exit code and line of the failure.
  JobResult Result(const std::string& input) const;
  // A picture with a warning (FRAMELIFT_MEDIA_DAMAGED): prints the warning to standard error.
  void Warn(const std::string& input) const;
};

// Takes the picture of `input` in `pixelFormat`. Standard input is read as it comes, unless
// `stdinBytes` holds it already (read whole, so that it can be taken twice): it is then served from
// there as a stream of unknown size.
void TakePicture(const std::string& input, const PictureSettings& settings, int32_t pixelFormat,
                 InputPicture& picture, const std::vector<uint8_t>* stdinBytes = nullptr);

// Reads standard input whole. False with `error` set when it cannot be read.
bool ReadStandardInput(std::vector<uint8_t>& bytes, std::string& error);

}  // namespace framelift_cli
