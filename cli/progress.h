// The progress line of a batch on a terminal: inputs done out of the total, and the rate.
#pragma once
#include <chrono>
#include <cstdio>

namespace framelift_cli {

class Progress {
 public:
  // Shows nothing unless `enabled` (standard error is a terminal).
  Progress(size_t total, bool enabled);
  ~Progress() { Clear(); }

  void Update(size_t done);
  // Removes the line, so that a message can be printed in its place.
  void Clear();

 private:
  size_t total_;
  bool enabled_;
  bool shown_ = false;
  std::chrono::steady_clock::time_point start_;
};

}  // namespace framelift_cli
