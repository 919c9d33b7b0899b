// The tool's thread pools follow the CPUs the process may run on, not the machine's count.
#include "cpu_count.h"

#include <gtest/gtest.h>

#include <thread>

#if defined(__linux__)
#include <sched.h>
#endif

namespace framelift_cli {
namespace {

TEST(CpuCountTest, AtLeastOneAndNoMoreThanTheMachineHas) {
  const size_t count = UsableCpuCount();
  EXPECT_GE(count, 1u);
  const unsigned all = std::thread::hardware_concurrency();
  if (all > 0) {
    EXPECT_LE(count, all);
  }
}

#if defined(__linux__)
// Restricted as `taskset -c` restricts it, the thread counts only the CPUs left to it.
TEST(CpuCountTest, FollowsTheAffinityMask) {
  cpu_set_t saved;
  ASSERT_EQ(sched_getaffinity(0, sizeof saved, &saved), 0);
  for (const int wanted : {1, 2}) {
    cpu_set_t set;
    CPU_ZERO(&set);
    int taken = 0;
    for (int cpu = 0; cpu < CPU_SETSIZE && taken < wanted; ++cpu)
      if (CPU_ISSET(cpu, &saved)) CPU_SET(cpu, &set), ++taken;
    if (taken < wanted) break;  // the test itself runs on fewer CPUs
    ASSERT_EQ(sched_setaffinity(0, sizeof set, &set), 0);
    const size_t count = UsableCpuCount();
    ASSERT_EQ(sched_setaffinity(0, sizeof saved, &saved), 0);
    EXPECT_EQ(count, static_cast<size_t>(wanted));
  }
}
#endif

}  // namespace
}  // namespace framelift_cli
