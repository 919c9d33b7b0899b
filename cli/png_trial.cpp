// The measured choice's rule, in 64-bit sums: the writer's bands hold less than 2^31 bytes each.
#include "png_trial.h"

#include <cstdint>

namespace framelift_cli {

bool MatchesWin(const TrialBand* matches, const TrialBand* runs, size_t count) {
  bool matchesOk = true, runsOk = true;
  uint64_t matchesBytes = 0, runsBytes = 0;
  for (size_t k = 0; k < count; ++k) {
    matchesOk = matchesOk && matches[k].ok, runsOk = runsOk && runs[k].ok;
    matchesBytes += matches[k].ok ? matches[k].bytes : 0;
    runsBytes += runs[k].ok ? runs[k].bytes : 0;
  }
  if (!matchesOk || !runsOk) return matchesOk;
  return matchesBytes * 100 < runsBytes * (100 - kTrialGainPercent);
}

}  // namespace framelift_cli
