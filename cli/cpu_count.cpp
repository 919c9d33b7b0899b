// The CPUs the process may run on: std::thread::hardware_concurrency() counts every CPU of the
// machine, whatever the affinity mask allows.
#include "cpu_count.h"

#include <thread>

#if defined(__linux__)
#include <sched.h>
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

}  // namespace framelift_cli
