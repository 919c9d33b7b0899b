// The --info report and the --yuv planes of one input, from what the media call reports.
#pragma once
#include <string>

#include "media_call.h"

namespace framelift_cli {

// Prints the report of a picture taken (or of the decode that gave none).
void PrintInfo(const std::string& input, const InputPicture& picture);

// Writes the Y, Cb and Cr planes of a picture taken in FRAMELIFT_PIXELS_YUV_PLANES.
JobResult WritePlanes(const InputPicture& picture, const std::string& yuvOutput);

}  // namespace framelift_cli
