// Reading an input in chunks through the caller's FrameliftReader: at any offset when its size is
// known, forward only when it is not (a pipe), where a skip forward reads and discards. The first
// bytes are kept, so that they can be looked at before the reading starts. The cancel flag and the
// time budget are checked before every read.
#pragma once
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "framelift_media.h"
#include "media/recent_blocks.h"

namespace framelift::media {

class ByteReader {
 public:
  // `cancel` may be null; `budgetMs` 0 means no budget.
  ByteReader(const FrameliftReader& reader, const volatile int32_t* cancel, int32_t budgetMs);
  ByteReader(const ByteReader&) = delete;
  ByteReader& operator=(const ByteReader&) = delete;

  // Reads the first `headSize` bytes (fewer when the input is shorter). False with `error` set
  // when they cannot be read.
  bool Open(size_t headSize, std::string& error);

  const std::vector<uint8_t>& Head() const { return head_; }
  // True when the size is known: any offset can be read.
  bool Seekable() const { return seekable_; }
  // The size; 0 when not known.
  uint64_t Size() const { return size_; }
  uint64_t Position() const { return position_; }
  // Bytes taken from the reader so far (each byte once, skipped bytes of a pipe included).
  uint64_t BytesRead() const { return bytesRead_; }

  // Moves to `offset`. A pipe can only move forward, or back into the kept first bytes while nothing
  // after them has been read; otherwise returns false.
  bool SeekTo(uint64_t offset, std::string& error);
  // Reads up to `size` bytes at the position. Returns the count (0 at the end) or -1 with `error`.
  long Read(uint8_t* out, size_t size, std::string& error);

  // From now on keeps up to `bytes` of what is read of a file (see RecentBlocks), so that reading
  // it again takes nothing more from the reader.
  void KeepRecent(size_t bytes);
  // Keeps every block read, not only the first ones of each run, until called with false.
  void KeepEvery(bool every) { recent_.KeepEvery(every); }

  // FRAMELIFT_MEDIA_CANCELLED or FRAMELIFT_MEDIA_TIME_BUDGET once either stopped the reading (and
  // every later read fails), else 0.
  int32_t Stopped();

 private:
  long ReadSource(uint8_t* out, size_t size, std::string& error);
  long ReadKept(uint8_t* out, size_t size, std::string& error);

  FrameliftReader reader_;
  const volatile int32_t* cancel_;
  bool hasBudget_;
  std::chrono::steady_clock::time_point deadline_;
  int32_t stopped_ = 0;
  bool seekable_ = false;
  uint64_t size_ = 0;
  uint64_t position_ = 0;
  uint64_t sourcePosition_ = 0;  // pipes: bytes taken from the reader
  uint64_t bytesRead_ = 0;
  std::vector<uint8_t> head_;
  RecentBlocks recent_;
  bool newRun_ = true;  // the next read starts a run (after a move)
};

}  // namespace framelift::media
