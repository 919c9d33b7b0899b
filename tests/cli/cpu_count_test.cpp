// The tool's thread pools follow the CPUs the process may run on, not the machine's count.
#include "cpu_count.h"

#include <gtest/gtest.h>

#include <thread>

#if defined(__linux__)
#include <pthread.h>
#include <sched.h>

#include <atomic>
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

// On two CPUs, a thread started by one of them is kept to the other; on one CPU it stays there.
TEST(CpuCountTest, StartedThreadIsKeptOffTheCallersCpu) {
  cpu_set_t saved;
  ASSERT_EQ(sched_getaffinity(0, sizeof saved, &saved), 0);
  for (const int wanted : {1, 2}) {
    cpu_set_t set;
    CPU_ZERO(&set);
    int taken = 0, firstCpu = -1, secondCpu = -1;
    for (int cpu = 0; cpu < CPU_SETSIZE && taken < wanted; ++cpu) {
      if (!CPU_ISSET(cpu, &saved)) continue;
      CPU_SET(cpu, &set), ++taken;
      (taken == 1 ? firstCpu : secondCpu) = cpu;
    }
    if (taken < wanted) break;
    ASSERT_EQ(sched_setaffinity(0, sizeof set, &set), 0);
    std::atomic<bool> go{false};
    std::thread started([&] {
      while (!go.load()) std::this_thread::yield();
    });
    // The caller may move between its CPUs meanwhile: a try counts when it stayed on one.
    int callerCpu = -1, got = -1;
    cpu_set_t kept;
    for (int attempt = 0; attempt < 100 && callerCpu < 0; ++attempt) {
      const int before = sched_getcpu();
      KeepOffCallersCpu(started);
      if (sched_getcpu() != before) continue;
      CPU_ZERO(&kept);
      got = pthread_getaffinity_np(started.native_handle(), sizeof kept, &kept);
      callerCpu = before;
    }
    go.store(true);
    started.join();
    ASSERT_EQ(sched_setaffinity(0, sizeof saved, &saved), 0);
    ASSERT_GE(callerCpu, 0);
    ASSERT_EQ(got, 0);
    if (wanted == 1) {
      EXPECT_EQ(CPU_COUNT(&kept), 1);
      EXPECT_TRUE(CPU_ISSET(firstCpu, &kept));
    } else {
      EXPECT_EQ(CPU_COUNT(&kept), 1);
      EXPECT_FALSE(CPU_ISSET(callerCpu, &kept));
      EXPECT_TRUE(CPU_ISSET(callerCpu == firstCpu ? secondCpu : firstCpu, &kept));
    }
  }
}

// A helper narrowed off its creator's CPU takes the main thread's CPUs back when it asks.
TEST(CpuCountTest, HelperWidensToTheMainThreadsCpus) {
  cpu_set_t process;
  ASSERT_EQ(sched_getaffinity(0, sizeof process, &process), 0);
  if (CPU_COUNT(&process) < 2) GTEST_SKIP() << "one CPU";
  cpu_set_t narrowed, before, after;
  CPU_ZERO(&narrowed);
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
    if (CPU_ISSET(cpu, &process)) {
      CPU_SET(cpu, &narrowed);
      break;
    }
  int narrowedStatus = -1, beforeStatus = -1, afterStatus = -1;
  std::thread helper([&] {
    narrowedStatus = sched_setaffinity(0, sizeof narrowed, &narrowed);
    beforeStatus = sched_getaffinity(0, sizeof before, &before);
    WidenToProcessCpus();
    afterStatus = sched_getaffinity(0, sizeof after, &after);
  });
  helper.join();
  ASSERT_EQ(narrowedStatus, 0);
  ASSERT_EQ(beforeStatus, 0);
  ASSERT_EQ(afterStatus, 0);
  EXPECT_EQ(CPU_COUNT(&before), 1);
  EXPECT_TRUE(CPU_EQUAL(&after, &process));
}
#endif

}  // namespace
}  // namespace framelift_cli
