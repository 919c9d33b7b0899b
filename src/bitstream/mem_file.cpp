// The caller's stream read like a file: MemRead and MemSeek over a MemFile.
#include "bitstream/mem_file.h"

#include <cstring>

namespace framelift {

uint32_t MemRead(void* destination, uint32_t elementSize, uint32_t elementCount, MemFile* file) {
  if (file == nullptr || file->base == nullptr || file->size <= 0) return 0;
  // The position must lie inside the file; a record that says otherwise yields nothing.
  const int64_t position = static_cast<int64_t>(file->size) - file->remaining;
  if (position < 0) return 0;
  uint64_t count = static_cast<uint64_t>(elementSize) * elementCount;
  if (count > file->remaining) count = file->remaining;
  if (count == 0) return 0;
  std::memcpy(destination, file->base + position, static_cast<size_t>(count));
  file->remaining -= static_cast<uint32_t>(count);
  return static_cast<uint32_t>(count);
}

int32_t MemSeek(MemFile* file, int32_t offset, int32_t origin) {
  if (file == nullptr) return 0;
  const int64_t size = file->size > 0 ? file->size : 0;
  int64_t remaining;
  if (origin == 0) {
    remaining = size - offset;
  } else if (origin == 2) {
    remaining = offset;
  } else {
    remaining = static_cast<int64_t>(file->remaining) - offset;
  }
  // Clamp to 0..size so that a later MemRead can never leave the caller's block.
  if (remaining < 0) remaining = 0;
  if (remaining > size) remaining = size;
  file->remaining = static_cast<uint32_t>(remaining);
  return 0;
}

}  // namespace framelift
