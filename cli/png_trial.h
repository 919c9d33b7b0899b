// The PNG writer's measured choice between its two deflates, from a few bands deflated both ways.
#pragma once

#include <cstddef>

namespace framelift_cli {

// The bench's camera pictures gain at most 1.4 % from matches, b_1080p_ippp 9 %.
constexpr size_t kTrialGainPercent = 4;

// A trial band deflated one way: whether it was (false when out of memory) and its bytes.
struct TrialBand {
  bool ok;
  size_t bytes;
};

// All matches when matches made the `count` bands more than kTrialGainPercent smaller than runs
// only; a way that failed on any band is not chosen while the other did not fail.
bool MatchesWin(const TrialBand* matches, const TrialBand* runs, size_t count);

}  // namespace framelift_cli
