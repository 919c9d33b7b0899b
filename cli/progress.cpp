// Progress line, rewritten in place with a carriage return.
#include "progress.h"

namespace framelift_cli {

// Draws the line on standard error without a newline; `shown_` records that it stands there, so
// Clear, which the destructor also calls, writes nothing when there is none.
Progress::Progress(size_t total, bool enabled)
    : total_(total), enabled_(enabled), start_(std::chrono::steady_clock::now()) {}

void Progress::Update(size_t done) {
  if (!enabled_) return;
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  // Mean since construction: 30 inputs after 12 s give 2.5.
  const double rate = seconds > 0 ? static_cast<double>(done) / seconds : 0.0;
  std::fprintf(stderr, "\r\033[Kframelift: %zu/%zu done, %.1f inputs/s", done, total_, rate);
  std::fflush(stderr);
  shown_ = true;
}

void Progress::Clear() {
  if (!shown_) return;
  std::fputs("\r\033[K", stderr);
  std::fflush(stderr);
  shown_ = false;
}

}  // namespace framelift_cli
