// The caller's stream held in memory, read like a file.
#pragma once
#include <cstdint>

namespace framelift {

// A read-only view of the caller's stream. The current position is
// size - remaining.
struct MemFile {
  const uint8_t* base;  // first stream byte; caller's memory, not owned
  int32_t size;         // number of stream bytes
  uint32_t remaining;   // bytes from the current position to the end
};

// Copies elementSize * elementCount bytes, or only the bytes that remain, from
// the current position to destination and advances the position. Returns the
// number of bytes copied (bytes, not elements); 0 at the end.
uint32_t MemRead(void* destination, uint32_t elementSize, uint32_t elementCount, MemFile* file);

// Positions the file: origin 0 from the start, origin 2 `offset` bytes before
// the end, any other origin relative to the current position. Always returns 0.
// The resulting position is clamped to 0..size.
int32_t MemSeek(MemFile* file, int32_t offset, int32_t origin);

}  // namespace framelift
