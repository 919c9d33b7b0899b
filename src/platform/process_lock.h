// One lock shared by the calls of a process, held while a ProcessLock lives: a blocking lock of
// the system's (an SRW lock on Windows, where the toolchain's threads library is not linked; a
// std::mutex elsewhere), for the few bookkeeping steps that calls share.
#pragma once

namespace framelift {

class ProcessLock {
 public:
  ProcessLock() noexcept;
  ~ProcessLock();
  ProcessLock(const ProcessLock&) = delete;
  ProcessLock& operator=(const ProcessLock&) = delete;
};

}  // namespace framelift
