// Reading an input in chunks: a regular file is read with pread at any offset, so that seeking costs
// nothing; standard input and pipes are read forward only, and a skip forward reads and discards.
// The first bytes are kept, so that they can be looked at before the reading starts.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace framelift_cli {

class InputReader {
 public:
  InputReader() = default;
  InputReader(const InputReader&) = delete;
  InputReader& operator=(const InputReader&) = delete;
  ~InputReader();

  // Opens `path` ("-": standard input) and reads its first `headSize` bytes (fewer when it is
  // shorter). Returns false with `error` set when it cannot be opened or read.
  bool Open(const std::string& path, size_t headSize, std::string& error);

  // The first bytes of the input.
  const std::vector<uint8_t>& Head() const { return head_; }
  // True for a regular file: any offset can be read.
  bool Seekable() const { return seekable_; }
  // The file size; 0 when not known (pipes).
  uint64_t Size() const { return size_; }
  // The offset the next Read starts at.
  uint64_t Position() const { return position_; }
  // Bytes taken from the file or pipe so far (each byte once, skipped bytes of a pipe included).
  uint64_t BytesRead() const { return bytesRead_; }

  // Moves to `offset`. A pipe can only move forward, or back into the kept first bytes while nothing
  // after them has been read; otherwise returns false.
  bool SeekTo(uint64_t offset, std::string& error);
  // Reads up to `size` bytes at the position. Returns the count (0 at the end) or -1 with `error`.
  long Read(uint8_t* out, size_t size, std::string& error);

 private:
  long ReadSource(uint8_t* out, size_t size, std::string& error);

  int fd_ = -1;
  bool ownFd_ = false;
  bool seekable_ = false;
  uint64_t size_ = 0;
  uint64_t position_ = 0;
  uint64_t sourcePosition_ = 0;  // pipes: bytes taken from the pipe
  uint64_t bytesRead_ = 0;
  std::vector<uint8_t> head_;
};

}  // namespace framelift_cli
