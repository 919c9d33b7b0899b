// Several inputs, one picture file each, in this process or in worker processes.
#pragma once
#include <string>
#include <vector>

#include "picture_job.h"

namespace framelift_cli {

struct BatchItem {
  std::string input;
  std::string output;
};

// Writes every item's picture; `jobs` > 1 forks that many worker processes (each calls the library
// for one input at a time, so calls never overlap within a process), fed one input at a time.
// Prints one line per failure, a progress line when standard error is a terminal and, for more
// than one input, a summary. Returns 0, or the exit code of the first failed item in input order.
int RunBatch(const std::vector<BatchItem>& items, const PictureSettings& settings, int jobs);

}  // namespace framelift_cli
