// Chunked reading through the caller's reader.
#include "media/byte_reader.h"

#include <cstring>

namespace framelift::media {

namespace {
// Serves reads at a logical position from three places: the first bytes held in head_, blocks held
// in recent_, and the caller's read callback. position_ is where the next Read starts, while
// sourcePosition_ is the offset handed to the callback; with a known size it is set from position_
// before a read, on a pipe it only grows. ReadSource alone calls the callback, so the stop checks,
// the clamping and the byte count live there. Open comes first, because it fills head_ from offset
// 0.
constexpr size_t kLargestRead = size_t{1} << 30;  // a read callback takes a 32-bit size
}  // namespace

// The time budget runs from construction, not from Open. A negative reader size means unknown,
// which makes the input forward-only with size_ 0.
ByteReader::ByteReader(const FrameliftReader& reader, const volatile int32_t* cancel, int32_t budgetMs)
    : reader_(reader), cancel_(cancel), hasBudget_(budgetMs > 0),
      deadline_(std::chrono::steady_clock::now() + std::chrono::milliseconds(budgetMs > 0 ? budgetMs : 0)) {
  seekable_ = reader.size >= 0;
  size_ = seekable_ ? static_cast<uint64_t>(reader.size) : 0;
}

// The first reason found sticks, so clearing the cancel flag later doesn't revive the reader.
// Cancelling is tested before the deadline and wins when both hold.
int32_t ByteReader::Stopped() {
  if (stopped_ == 0) {
    if (cancel_ != nullptr && __atomic_load_n(const_cast<const int32_t*>(cancel_), __ATOMIC_RELAXED) != 0)
      stopped_ = FRAMELIFT_MEDIA_CANCELLED;
    else if (hasBudget_ && std::chrono::steady_clock::now() > deadline_)
      stopped_ = FRAMELIFT_MEDIA_TIME_BUDGET;
  }
  return stopped_;
}

bool ByteReader::Open(size_t headSize, std::string& error) {
  if (seekable_ && size_ < headSize) headSize = static_cast<size_t>(size_);
  head_.resize(headSize);
  size_t got = 0;
  // The callback may give fewer bytes than asked, so only 0 ends the loop early.
  while (got < headSize) {
    const long n = ReadSource(head_.data() + got, headSize - got, error);
    if (n < 0) return false;
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  // Cuts the zero fill left by a short input; otherwise Read would serve it as file data.
  head_.resize(got);
  position_ = 0;
  return true;
}

long ByteReader::ReadSource(uint8_t* out, size_t size, std::string& error) {
  if (Stopped() != 0) {
    error = stopped_ == FRAMELIFT_MEDIA_CANCELLED ? "cancelled" : "over the time budget";
    return -1;
  }
  if (seekable_) {
    if (sourcePosition_ >= size_) return 0;
    if (size > size_ - sourcePosition_) size = static_cast<size_t>(size_ - sourcePosition_);
  }
  if (size > kLargestRead) size = kLargestRead;
  if (size == 0) return 0;
  const int64_t n = reader_.read(reader_.opaque, sourcePosition_, out, static_cast<uint32_t>(size));
  // A count above the request is refused before it can move the counters.
  if (n < 0 || static_cast<uint64_t>(n) > size) {
    error = "the reader failed";
    return -1;
  }
  sourcePosition_ += static_cast<uint64_t>(n);
  bytesRead_ += static_cast<uint64_t>(n);
  return static_cast<long>(n);
}

void ByteReader::KeepRecent(size_t bytes) {
  if (seekable_) recent_.Reserve(bytes / RecentBlocks::kBlockSize);
}

// Reads up to the block's end even when the caller wants less, but returns bytes of one block
// only, so a short count doesn't mean the end.
long ByteReader::ReadKept(uint8_t* out, size_t size, std::string& error) {
  if (position_ >= size_) return 0;
  constexpr size_t kBlock = RecentBlocks::kBlockSize;
  const uint64_t index = position_ / kBlock;
  const uint64_t blockStart = index * kBlock;
  const size_t at = static_cast<size_t>(position_ - blockStart);
  const size_t blockSize = size_ - blockStart < kBlock ? static_cast<size_t>(size_ - blockStart) : kBlock;
  if (newRun_) recent_.StartRun(index);
  newRun_ = false;
  RecentBlocks::Bytes* block = recent_.Find(index);
  // A kept block may start partway in, where an earlier read began. With from 1000 and at 400, the
  // 600 bytes between are read and put in front, and from becomes 400.
  if (block == nullptr || block->from > at) {
    // Read from the position to the block's end, or to the bytes of the block already kept.
    const size_t end = block == nullptr ? blockSize : block->from;
    std::vector<uint8_t> data(end - at);
    sourcePosition_ = position_;
    size_t got = 0;
    while (got < data.size()) {
      const long n = ReadSource(data.data() + got, data.size() - got, error);
      if (n < 0) return -1;
      if (n == 0) break;
      got += static_cast<size_t>(n);
    }
    if (got < data.size()) {  // the file is shorter than its size said: give what there is
      std::memcpy(out, data.data(), got < size ? got : size);
      position_ += got < size ? got : size;
      return static_cast<long>(got < size ? got : size);
    }
    if (block == nullptr && !recent_.Wanted(index)) {
      const size_t n = got < size ? got : size;
      std::memcpy(out, data.data(), n);
      position_ += n;
      return static_cast<long>(n);
    }
    if (block == nullptr) {
      RecentBlocks::Bytes bytes;
      bytes.from = at;
      bytes.data = std::move(data);
      block = &recent_.Add(index, std::move(bytes));
    } else {
      data.insert(data.end(), block->data.begin(), block->data.end());
      block->data = std::move(data);
      block->from = at;
    }
  }
  const size_t from = at - block->from;
  if (from >= block->data.size()) return 0;
  const size_t n = block->data.size() - from < size ? block->data.size() - from : size;
  std::memcpy(out, block->data.data() + from, n);
  position_ += n;
  return static_cast<long>(n);
}

bool ByteReader::SeekTo(uint64_t offset, std::string& error) {
  if (offset != position_) newRun_ = true;
  if (seekable_ || (offset <= head_.size() && sourcePosition_ == head_.size())) {
    position_ = offset;
    return true;
  }
  // Checked before discarding, since bytes taken from a pipe can't be asked for again.
  if (offset < position_) {
    error = "cannot seek back in a pipe";
    return false;
  }
  uint8_t discard[1 << 16];
  while (position_ < offset) {
    // The head's bytes have already left the pipe. With a 4096-byte head, going from 100 to 5000
    // jumps to 4096 and discards 904.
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

// A read that crosses the head's end stops there: at 4000 of a 4096-byte head, asking for 1000
// gives 96, and the next call goes on from the source.
long ByteReader::Read(uint8_t* out, size_t size, std::string& error) {
  if (position_ < head_.size()) {
    const size_t from = static_cast<size_t>(position_);
    const size_t n = head_.size() - from < size ? head_.size() - from : size;
    std::memcpy(out, head_.data() + from, n);
    position_ += n;
    return static_cast<long>(n);
  }
  if (recent_.Enabled()) return ReadKept(out, size, error);
  if (seekable_) {
    sourcePosition_ = position_;
  } else if (sourcePosition_ != position_) {
    return 0;  // a pipe that ended before the position
  }
  const long n = ReadSource(out, size, error);
  if (n > 0) position_ += static_cast<uint64_t>(n);
  return n;
}

}  // namespace framelift::media
