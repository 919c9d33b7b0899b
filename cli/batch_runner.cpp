// Batch of inputs: in-process, or over worker processes that each take one input at a time through
// a pipe and answer with its result through another.
#include "batch_runner.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "options.h"
#include "progress.h"

namespace framelift_cli {

namespace {

// A result travels as this header and then `length` bytes of message.
struct ResultHeader {
  int32_t exitCode;
  uint32_t length;
};

// Bounds a message at both ends of the pipe: a worker cuts longer text, so 5000 bytes arrive as
// the first 4000, and the parent treats a header announcing more as a worker that failed.
constexpr uint32_t kMaxMessage = 4000;

// Loops because write may accept only part of the data; an interrupted call is retried, any other
// failure gives false.
bool WriteAll(int fd, const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t written = write(fd, p, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    p += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

// False on end of file or error before `size` bytes.
bool ReadAll(int fd, void* data, size_t size) {
  char* p = static_cast<char*>(data);
  while (size > 0) {
    const ssize_t got = read(fd, p, size);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    p += got;
    size -= static_cast<size_t>(got);
  }
  return true;
}

// Runs in the forked child, which has its own copy of the items, so an index is enough to name a
// task. The loop ends when the parent closes the task pipe and ReadAll meets end of file.
[[noreturn]] void WorkerMain(int taskFd, int resultFd, const std::vector<BatchItem>& items,
                             const PictureSettings& settings) {
  uint32_t index = 0;
  while (ReadAll(taskFd, &index, sizeof index) && index < items.size()) {
    const JobResult result = WritePictureFile(items[index].input, items[index].output, settings);
    const ResultHeader header{result.exitCode,
                              static_cast<uint32_t>(std::min<size_t>(result.message.size(), kMaxMessage))};
    if (!WriteAll(resultFd, &header, sizeof header) || !WriteAll(resultFd, result.message.data(), header.length))
      break;
  }
  // Skips the exit handlers and stdio flushing inherited from the parent, which would otherwise
  // run a second time here.
  _exit(0);
}

struct Worker {
  pid_t pid = -1;
  int taskFd = -1;    // parent writes input indices
  int resultFd = -1;  // parent reads results
  long current = -1;  // index being worked on
};

void CloseFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

// What became of a worker that stopped answering.
std::string WorkerEnd(pid_t pid) {
  // Waiting also reaps the process, so the caller must not wait for this pid again; Answer sets it
  // to -1 afterwards.
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFSIGNALED(status))
    return "the worker process was killed by signal " + std::to_string(WTERMSIG(status)) + " (" +
           strsignal(WTERMSIG(status)) + ")";
  return "the worker process ended without a result";
}

// Hands out items in input order through next_, the index of the first item not yet taken, which
// RunHere and Feed share. Results are stored by input index, so workers may finish in any order.
class Batch {
 public:
  Batch(const std::vector<BatchItem>& items, const PictureSettings& settings)
      : items_(items), settings_(settings), results_(items.size()),
        progress_(items.size(), items.size() > 1 && isatty(STDERR_FILENO)) {}

  void RunHere() {
    for (; next_ < items_.size(); ++next_)
      Finish(next_, WritePictureFile(items_[next_].input, items_[next_].output, settings_));
  }

  void RunWorkers(int count) {
    // Empties the stdio buffers before forking, so that no child starts with a copy of unwritten
    // text.
    std::fflush(stdout);
    std::fflush(stderr);
    struct sigaction ignore {};
    struct sigaction previous {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &previous);  // a worker that died must not take the parent along
    std::vector<Worker> workers;
    for (int w = 0; w < count; ++w) {
      Worker worker;
      // A failed start is not an error: the workers already running share the items, and with none
      // RunHere does them all.
      if (!Start(workers, worker)) break;
      workers.push_back(worker);
    }
    for (Worker& worker : workers) Feed(worker);
    Collect(workers);
    for (Worker& worker : workers) {
      // The pipes are closed before the wait, so a worker still reading its task pipe sees end of
      // file and can exit. Workers already reaped by Answer have pid -1.
      CloseFd(worker.taskFd);
      CloseFd(worker.resultFd);
      if (worker.pid > 0) waitpid(worker.pid, nullptr, 0);
    }
    sigaction(SIGPIPE, &previous, nullptr);
    RunHere();  // whatever no worker could take
  }

  int Summarise() {
    progress_.Clear();
    size_t failed = 0;
    int exitCode = kExitOk;
    for (const JobResult& result : results_) {
      if (result.exitCode == kExitOk) continue;
      ++failed;
      // Keeps the first failure in input order, whichever item finished first: results 0, 3, 2
      // give 3.
      if (exitCode == kExitOk) exitCode = result.exitCode;
    }
    if (items_.size() > 1)
      std::fprintf(stderr, "framelift: %zu inputs: %zu written, %zu failed\n", items_.size(), items_.size() - failed,
                   failed);
    return exitCode;
  }

 private:
  void Finish(size_t index, JobResult result) {
    if (result.exitCode != kExitOk) {
      progress_.Clear();
      std::fprintf(stderr, "framelift: %s\n", result.message.c_str());
    }
    results_[index] = std::move(result);
    // Failed items count as done too, so the progress reaches the total.
    progress_.Update(++done_);
  }

  bool Start(const std::vector<Worker>& running, Worker& worker) {
    int task[2];
    int result[2];
    if (pipe(task) != 0) return false;
    if (pipe(result) != 0) {
      close(task[0]);
      close(task[1]);
      return false;
    }
    const pid_t pid = fork();
    if (pid < 0) {
      for (int fd : {task[0], task[1], result[0], result[1]}) close(fd);
      return false;
    }
    if (pid == 0) {
      // The child inherits the parent's ends of the earlier workers' pipes. If it kept a copy of
      // another worker's taskFd, closing that pipe in the parent would not give that worker end of
      // file, and it would wait for ever.
      for (const Worker& other : running) {
        close(other.taskFd);
        close(other.resultFd);
      }
      close(task[1]);
      close(result[0]);
      WorkerMain(task[0], result[1], items_, settings_);
    }
    // The parent must drop the child's ends: while it held result[1] itself, the death of the
    // worker would not show as end of file on result[0].
    close(task[0]);
    close(result[1]);
    worker.pid = pid;
    worker.taskFd = task[1];
    worker.resultFd = result[0];
    return true;
  }

  // Gives the worker the next input, or tells it to stop by closing its task pipe.
  void Feed(Worker& worker) {
    worker.current = -1;
    if (next_ < items_.size()) {
      const uint32_t index = static_cast<uint32_t>(next_);
      // next_ advances only once the index is written, so an item that a dead worker could not
      // accept stays available to the others or to RunHere.
      if (WriteAll(worker.taskFd, &index, sizeof index)) {
        worker.current = static_cast<long>(next_++);
        return;
      }
    }
    CloseFd(worker.taskFd);
  }

  void Collect(std::vector<Worker>& workers) {
    std::vector<pollfd> polls;
    for (;;) {
      // Rebuilt on each round because Answer closes the result pipes of ended workers; when none
      // is left open, collecting is over.
      polls.clear();
      for (const Worker& worker : workers)
        if (worker.resultFd >= 0) polls.push_back({worker.resultFd, POLLIN, 0});
      if (polls.empty()) return;
      if (poll(polls.data(), polls.size(), -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      for (Worker& worker : workers) {
        const auto ready = std::find_if(polls.begin(), polls.end(), [&](const pollfd& p) {
          // Any event counts, not just POLLIN: a hang-up must reach Answer too, which then reads
          // end of file and reaps the worker.
          return p.fd == worker.resultFd && p.revents != 0;
        });
        if (worker.resultFd < 0 || ready == polls.end()) continue;
        Answer(worker);
      }
    }
  }

  // Reads one result from the worker; a worker that ended fails its current input.
  void Answer(Worker& worker) {
    ResultHeader header{};
    JobResult result;
    if (ReadAll(worker.resultFd, &header, sizeof header) && header.length <= kMaxMessage) {
      result.exitCode = header.exitCode;
      result.message.resize(header.length);
      if (header.length == 0 || ReadAll(worker.resultFd, &result.message[0], header.length)) {
        Finish(static_cast<size_t>(worker.current), std::move(result));
        // Feeding only after the result is in keeps at most one index outstanding per worker, so
        // current always names the item being answered.
        Feed(worker);
        return;
      }
    }
    CloseFd(worker.taskFd);
    CloseFd(worker.resultFd);
    const std::string why = WorkerEnd(worker.pid);
    worker.pid = -1;
    // An idle worker whose task pipe Feed closed also ends up here, with current at -1; that is a
    // normal end and no item fails.
    if (worker.current >= 0) {
      const BatchItem& item = items_[static_cast<size_t>(worker.current)];
      Finish(static_cast<size_t>(worker.current),
             JobResult{kExitNoPicture, "no picture could be produced from " + InputName(item.input) + ": " + why});
    }
    worker.current = -1;
  }

  const std::vector<BatchItem>& items_;
  const PictureSettings& settings_;
  std::vector<JobResult> results_;
  Progress progress_;
  size_t next_ = 0;
  size_t done_ = 0;
};

}  // namespace

// Limits the workers to between one and the number of items: 8 jobs for 3 items fork 3 processes,
// while zero or negative jobs count as 1. A single worker would gain nothing, so that case runs in
// this process.
int RunBatch(const std::vector<BatchItem>& items, const PictureSettings& settings, int jobs) {
  Batch batch(items, settings);
  const int workers = static_cast<int>(std::min<size_t>(static_cast<size_t>(std::max(jobs, 1)), items.size()));
  if (workers > 1) {
    batch.RunWorkers(workers);
  } else {
    batch.RunHere();
  }
  return batch.Summarise();
}

}  // namespace framelift_cli
