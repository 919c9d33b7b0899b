// Chunked reading of a file or a pipe.
#include "input_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace framelift_cli {

// Serves bytes from two places behind one position: the head kept by Open, then the source itself.
// Open must succeed before the other calls, and it fills the head through the same ReadSource that
// Read uses later. For a regular file Read copies position_ into sourcePosition_ before each
// pread; for a pipe the two must agree once the head is used up. Only a descriptor that Open
// opened itself is closed, so standard input stays open.
InputReader::~InputReader() {
  if (ownFd_ && fd_ >= 0) close(fd_);
}

bool InputReader::Open(const std::string& path, size_t headSize, std::string& error) {
  if (path == "-") {
    fd_ = STDIN_FILENO;
  } else {
    fd_ = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) {
      error = std::strerror(errno);
      return false;
    }
    ownFd_ = true;
  }
  struct stat status {};
  if (fstat(fd_, &status) != 0) {
    error = std::strerror(errno);
    return false;
  }
  if (S_ISDIR(status.st_mode)) {
    error = std::strerror(EISDIR);
    return false;
  }
  seekable_ = S_ISREG(status.st_mode);
  if (seekable_) {
    // Standard input redirected from a file may start anywhere in it.
    const off_t start = path == "-" ? lseek(fd_, 0, SEEK_CUR) : 0;
    // pread takes offsets from the start of the file, so a redirected input already partly
    // consumed would be read from byte 0. Plain read continues from where it stands.
    if (start > 0 && start <= status.st_size) {
      seekable_ = false;  // read it forward as a pipe
    } else {
      size_ = static_cast<uint64_t>(status.st_size);
    }
  }
  head_.resize(headSize);
  size_t got = 0;
  // A pipe may deliver less than was asked for, so reading goes on until the head is full or the
  // input ends.
  while (got < headSize) {
    const long n = ReadSource(head_.data() + got, headSize - got, error);
    if (n < 0) return false;
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  head_.resize(got);
  position_ = 0;
  return true;
}

long InputReader::ReadSource(uint8_t* out, size_t size, std::string& error) {
  for (;;) {
    const ssize_t n = seekable_ ? pread(fd_, out, size, static_cast<off_t>(sourcePosition_)) : read(fd_, out, size);
    // A signal that interrupts the call before data arrives is not an error.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = std::strerror(errno);
      return -1;
    }
    sourcePosition_ += static_cast<uint64_t>(n);
    bytesRead_ += static_cast<uint64_t>(n);
    return static_cast<long>(n);
  }
}

bool InputReader::SeekTo(uint64_t offset, std::string& error) {
  // The second case is a pipe from which nothing beyond the head was taken: all bytes up to
  // `offset` are still in memory.
  if (seekable_ || (offset <= head_.size() && sourcePosition_ == head_.size())) {
    position_ = offset;
    return true;
  }
  if (offset < position_) {
    error = "cannot seek back in a pipe";
    return false;
  }
  uint8_t discard[1 << 16];
  while (position_ < offset) {
    // The rest of the head was already taken from the pipe, so it is skipped without reading.
    if (position_ < head_.size()) {
      position_ = head_.size();
      continue;
    }
    const uint64_t left = offset - position_;
    const long n = ReadSource(discard, left < sizeof discard ? static_cast<size_t>(left) : sizeof discard, error);
    if (n < 0) return false;
    if (n == 0) break;  // the end comes first: reads give nothing
    position_ += static_cast<uint64_t>(n);
  }
  return true;
}

long InputReader::Read(uint8_t* out, size_t size, std::string& error) {
  if (position_ < head_.size()) {
    const size_t from = static_cast<size_t>(position_);
    // Never crosses from the head into the source, so a count below `size` does not mean the end;
    // only 0 does, for a nonzero `size`.
    const size_t n = head_.size() - from < size ? head_.size() - from : size;
    std::memcpy(out, head_.data() + from, n);
    position_ += n;
    return static_cast<long>(n);
  }
  if (seekable_) {
    sourcePosition_ = position_;
  } else if (sourcePosition_ != position_) {
    return 0;  // a pipe that ended before the position
  }
  const long n = ReadSource(out, size, error);
  if (n > 0) position_ += static_cast<uint64_t>(n);
  return n;
}

}  // namespace framelift_cli
