// One input to one picture file: the media call, then the encoding and a write that no reader can
// take for a whole file while it is partial.
#pragma once
#include <string>

#include "media_call.h"

namespace framelift_cli {

// Reads `input` ("-": standard input) and writes its picture to `output`.
JobResult WritePictureFile(const std::string& input, const std::string& output, const PictureSettings& settings);

// Encodes the RGB24 picture taken and writes it to `output`.
JobResult WriteImageFile(const FrameliftImage& image, const std::string& input, const std::string& output,
                         ImageFormat format);

}  // namespace framelift_cli
