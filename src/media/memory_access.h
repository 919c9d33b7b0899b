// RandomAccess over bytes in memory (a pipe read whole, a test's or fuzz target's buffer); the
// bytes are not copied and must outlive it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "media/indexed_video.h"

namespace framelift::media {

class MemoryAccess : public RandomAccess {
 public:
  MemoryAccess(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  explicit MemoryAccess(const std::vector<uint8_t>& bytes) : MemoryAccess(bytes.data(), bytes.size()) {}
  bool ReadAt(uint64_t offset, size_t size, std::vector<uint8_t>& out) override {
    if (offset > size_ || size > size_ - offset) return false;
    out.assign(data_ + offset, data_ + offset + size);
    return true;
  }
  uint64_t Size() const override { return size_; }

 private:
  const uint8_t* data_;
  size_t size_;
};

}  // namespace framelift::media
