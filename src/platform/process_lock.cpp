// The process-wide lock.
#include "platform/process_lock.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <mutex>
#endif

namespace framelift {

#if defined(_WIN32)

namespace {
SRWLOCK theLock = SRWLOCK_INIT;
}  // namespace

ProcessLock::ProcessLock() noexcept { AcquireSRWLockExclusive(&theLock); }
ProcessLock::~ProcessLock() { ReleaseSRWLockExclusive(&theLock); }

#else

namespace {
std::mutex theLock;
}  // namespace

// std::mutex::lock throws only when the system refuses the lock (a deadlock it detects), which a
// lock taken and released around one set operation never meets.
ProcessLock::ProcessLock() noexcept { theLock.lock(); }
ProcessLock::~ProcessLock() { theLock.unlock(); }

#endif

}  // namespace framelift
