// Stage clocks of the tool. Each batch worker is its own process, so one set of clocks per process.
#include "stage_timings.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace framelift_cli {

namespace {

using Clock = std::chrono::steady_clock;

// Indexed by Stage, so the order must follow the enum; the assertion below checks only the count.
constexpr const char* kStageNames[] = {"media call", "encode", "write"};
static_assert(sizeof kStageNames / sizeof kStageNames[0] == static_cast<size_t>(Stage::kCount), "a name per stage");

struct Clocks {
  bool enabled = false;
  // When the stage now running began: the last mark, or StartTimings.
  Clock::time_point last;
  double milliseconds[static_cast<size_t>(Stage::kCount)] = {};
};

// The environment is read once, on the first call; later changes to it have no effect. Unset,
// empty or exactly "0" leaves timing off.
Clocks& TheClocks() {
  static Clocks clocks = [] {
    Clocks made;
    const char* setting = std::getenv("FRAMELIFT_TIMINGS");
    made.enabled = setting != nullptr && *setting != '\0' && std::strcmp(setting, "0") != 0;
    return made;
  }();
  return clocks;
}

}  // namespace

// Call before the first MarkStage of an input: it drops the previous input's sums and sets the
// moment the first stage counts from.
void StartTimings() {
  Clocks& clocks = TheClocks();
  if (!clocks.enabled) return;
  for (double& m : clocks.milliseconds) m = 0;
  clocks.last = Clock::now();
}

// Call at the end of a stage: the time since the previous mark is added to it, so a stage marked
// twice holds the sum of both spans.
void MarkStage(Stage stage) {
  Clocks& clocks = TheClocks();
  if (!clocks.enabled) return;
  const Clock::time_point now = Clock::now();
  clocks.milliseconds[static_cast<size_t>(stage)] +=
      std::chrono::duration<double, std::milli>(now - clocks.last).count();
  clocks.last = now;
}

// The total is the sum of the stages, so time after the last mark is not in it.
void PrintTimings(const std::string& inputName) {
  const Clocks& clocks = TheClocks();
  if (!clocks.enabled) return;
  std::string line = "framelift: timings of " + inputName + ":";
  double total = 0;
  for (size_t s = 0; s < static_cast<size_t>(Stage::kCount); ++s) {
    char part[64];
    std::snprintf(part, sizeof part, "%s %s %.2f ms", s == 0 ? "" : ",", kStageNames[s], clocks.milliseconds[s]);
    line += part;
    total += clocks.milliseconds[s];
  }
  char end[48];
  std::snprintf(end, sizeof end, "; total %.2f ms\n", total);
  line += end;
  std::fputs(line.c_str(), stderr);
}

}  // namespace framelift_cli
