// One input to one picture file: the media call, then the encoding and a write that no reader can
// take for a whole file while it is partial.
#pragma once
#include <string>

#include "image_writers.h"
#include "media_call.h"

namespace framelift_cli {

// Reads `input` ("-": standard input) and writes its picture to `output`.
JobResult WritePictureFile(const std::string& input, const std::string& output, const PictureSettings& settings);

// Encodes the RGB24 picture taken and writes it to `output` (a PNG with `png`'s choice).
JobResult WriteImageFile(const FrameliftImage& image, const std::string& input, const std::string& output,
                         ImageFormat format, const PngChoice& png = kPngChoice);

// The PNG choice of a picture made with `settings`: kThumbnailPngChoice for the thumbnail preset.
inline const PngChoice& PngChoiceFor(const PictureSettings& settings) {
  return settings.thumbnail != 0 ? kThumbnailPngChoice : kPngChoice;
}

}  // namespace framelift_cli
