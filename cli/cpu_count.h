// The CPUs the process may run on: how many, for sizing the tool's thread pools, and where a
// helper thread starts.
#pragma once

#include <cstddef>
#include <thread>

namespace framelift_cli {

// The CPUs of the calling thread's affinity mask (Linux sched_getaffinity, Windows
// GetProcessAffinityMask), so that taskset, cgroups' cpusets or `start /affinity` count; where
// that cannot be read, std::thread::hardware_concurrency(). At least 1.
size_t UsableCpuCount();

// Keeps a thread the calling one has just started off the caller's CPU (Linux; elsewhere, and when
// the process may run on one CPU only, nothing). Linux often leaves a new thread queued on its
// creator's CPU for 10 ms or more, an idle CPU beside it, so that two threads of a short parallel
// step run one after the other.
void KeepOffCallersCpu(std::thread& started);

// Gives the calling thread the main thread's CPUs again (Linux; elsewhere nothing): a helper kept
// off its creator's CPU calls it once it runs, so that it may move back later.
void WidenToProcessCpus();

}  // namespace framelift_cli
