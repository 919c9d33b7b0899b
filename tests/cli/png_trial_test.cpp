// The PNG writer's measured choice: the margin, bands that failed to deflate one way, and bands
// whose sums wrap 32-bit counts.
#include "png_trial.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace framelift_cli {
namespace {

// The sums over all bands decide, and matches must come out strictly below 96 % of runs: 285 of
// 300 wins, 288 of 300 does not.
TEST(PngTrialTest, MatchesWinOnlyByTheMarginAndNeverWhenTheyFailed) {
  // Wrapped to 32 bits, three of these give 205032704 instead of 4500000000, less than the
  // 2250000000 of three halves, so the smaller side would lose.
  constexpr size_t kHuge = 1500000000;  // three of them, times 100, wrap a 32-bit count
  struct Case {
    const char* what;
    // A failed band carries size 0, so its flag must be looked at first: 10 + 0 + 10 against 3000
    // would otherwise win.
    TrialBand matches[3];
    TrialBand runs[3];
    // False also when both ways failed; with only runs failed it is true whatever the sizes, as
    // with 6000 against 2000.
    bool matchesWin;
  } cases[] = {
      {"5 % smaller", {{true, 950}, {true, 950}, {true, 950}}, {{true, 1000}, {true, 1000}, {true, 1000}}, true},
      {"3 % smaller", {{true, 970}, {true, 970}, {true, 970}}, {{true, 1000}, {true, 1000}, {true, 1000}}, false},
      {"exactly the margin", {{true, 96}, {true, 96}, {true, 96}}, {{true, 100}, {true, 100}, {true, 100}}, false},
      {"larger", {{true, 1100}, {true, 900}, {true, 1000}}, {{true, 1000}, {true, 1000}, {true, 1000}}, false},
      {"one matches band failed", {{true, 10}, {false, 0}, {true, 10}}, {{true, 1000}, {true, 1000}, {true, 1000}}, false},
      {"two matches bands failed", {{false, 0}, {false, 0}, {true, 10}}, {{true, 1000}, {true, 1000}, {true, 1000}}, false},
      {"a runs band failed", {{true, 2000}, {true, 2000}, {true, 2000}}, {{true, 1000}, {false, 0}, {true, 1000}}, true},
      {"both failed", {{false, 0}, {true, 1}, {true, 1}}, {{true, 1}, {false, 0}, {true, 1}}, false},
      {"huge bands, matches smaller", {{true, kHuge / 2}, {true, kHuge / 2}, {true, kHuge / 2}},
       {{true, kHuge}, {true, kHuge}, {true, kHuge}}, true},
      {"huge bands, runs smaller", {{true, kHuge}, {true, kHuge}, {true, kHuge}},
       {{true, kHuge / 2}, {true, kHuge / 2}, {true, kHuge / 2}}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(MatchesWin(c.matches, c.runs, 3), c.matchesWin) << c.what;
  // Arrays of one band: the count passed bounds what may be read.
  const TrialBand one[1] = {{true, 90}}, other[1] = {{true, 100}};
  EXPECT_TRUE(MatchesWin(one, other, 1));
}

}  // namespace
}  // namespace framelift_cli
