// How many CPUs the process may run on, for sizing the tool's thread pools.
#pragma once

#include <cstddef>

namespace framelift_cli {

// The CPUs of the calling thread's affinity mask (Linux sched_getaffinity, Windows
// GetProcessAffinityMask), so that taskset, cgroups' cpusets or `start /affinity` count; where
// that cannot be read, std::thread::hardware_concurrency(). At least 1.
size_t UsableCpuCount();

}  // namespace framelift_cli
