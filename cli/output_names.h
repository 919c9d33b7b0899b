// Output file names for -d OUTDIR: one per input, named after it.
#pragma once
#include <string>
#include <vector>

#include "batch_runner.h"
#include "image_writers.h"

namespace framelift_cli {

// OUTDIR/NAME.EXT, where NAME is the input's file name without its last extension ("stdin" for -).
std::string OutputPathFor(const std::string& input, const std::string& outputDir, ImageFormat format);

// One item per input. Returns false with `error` set when two inputs would write the same file.
bool PlanOutputs(const std::vector<std::string>& inputs, const std::string& outputDir, ImageFormat format,
                 std::vector<BatchItem>& items, std::string& error);

}  // namespace framelift_cli
