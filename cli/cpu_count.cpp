// The CPUs the process may run on: std::thread::hardware_concurrency() counts every CPU of the
// machine, whatever the affinity mask allows; and where helper threads start.
#include "cpu_count.h"

#include <thread>

#if defined(__linux__)
#include <pthread.h>
#include <sched.h>
#include <unistd.h>
#elif defined(_WIN32)
#include <windows.h>
#endif

namespace framelift_cli {

namespace {

size_t AffinityCpuCount() {
#if defined(__linux__)
  // A mask of CPU_SETSIZE (1024) CPUs; on a larger machine the call fails and the fallback counts.
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 0;
  return static_cast<size_t>(CPU_COUNT(&set));
#elif defined(_WIN32)
  // The mask covers the process's processor group (at most 64 CPUs).
  DWORD_PTR process = 0, system = 0;
  if (!GetProcessAffinityMask(GetCurrentProcess(), &process, &system)) return 0;
  size_t count = 0;
  for (; process != 0; process &= process - 1) ++count;
  return count;
#else
  return 0;
#endif
}

}  // namespace

size_t UsableCpuCount() {
  const size_t affinity = AffinityCpuCount();
  if (affinity > 0) return affinity;
  const unsigned all = std::thread::hardware_concurrency();
  return all > 0 ? all : 1;
}

void KeepOffCallersCpu(std::thread& started) {
#if defined(__linux__)
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return;
  const int cpu = sched_getcpu();
  if (cpu < 0 || cpu >= CPU_SETSIZE || !CPU_ISSET(cpu, &set)) return;
  CPU_CLR(cpu, &set);
  if (CPU_COUNT(&set) == 0) return;
  // A failure leaves the thread where the scheduler put it, which is only slower.
  (void)pthread_setaffinity_np(started.native_handle(), sizeof set, &set);
#else
  (void)started;
#endif
}

void WidenToProcessCpus() {
#if defined(__linux__)
  cpu_set_t set;
  CPU_ZERO(&set);
  // The main thread's mask: what a new thread inherits.
  if (sched_getaffinity(getpid(), sizeof set, &set) != 0) return;
  (void)sched_setaffinity(0, sizeof set, &set);
#endif
}

}  // namespace framelift_cli
