// The --info report and the --yuv planes of one input.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "picture_job.h"

namespace framelift_cli {

// Where the stream came from, for the report.
struct InputFacts {
  std::string container;   // "elementary stream", "transport stream", ...
  uint64_t bytesRead = 0;  // bytes taken from the file or pipe
  uint64_t offset = 0;     // where the reading of the stream decoded started
};

// Decodes the stream (cut to `pictures` pictures) with the C++ interface, prints the report when
// `info`, and writes the planes to `yuvOutput` unless it is empty.
JobResult ReportAndWritePlanes(const std::string& input, const std::vector<uint8_t>& stream, int pictures, bool info,
                               const std::string& yuvOutput, const InputFacts& facts);

}  // namespace framelift_cli
