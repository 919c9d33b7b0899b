// The --info report and the --yuv planes of one input.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "picture_job.h"

namespace framelift_cli {

// Decodes the stream (cut to `pictures` pictures) with the C++ interface, prints the report when
// `info`, and writes the planes to `yuvOutput` unless it is empty.
JobResult ReportAndWritePlanes(const std::string& input, const std::vector<uint8_t>& stream, int pictures, bool info,
                               const std::string& yuvOutput);

}  // namespace framelift_cli
