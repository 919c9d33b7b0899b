// Test helpers: a stream in memory with both reader kinds opened over it.
#pragma once
#include <cstdint>
#include <vector>

#include "bitstream/bit_file_buf.h"
#include "bitstream/mem_file.h"
#include "bitstream/stream_buf.h"

namespace framelift_test {

// Bytes 0, 1, 2, ... mixed so that neighbouring bytes differ in every bit position.
inline std::vector<uint8_t> PatternBytes(size_t count) {
  std::vector<uint8_t> bytes(count);
  uint32_t x = 0x9E3779B9u;
  for (size_t i = 0; i < count; ++i) {
    x = x * 1664525u + 1013904223u;
    bytes[i] = static_cast<uint8_t>(x >> 24);
  }
  return bytes;
}

// Opens one of the two readers over `bytes`, with the memory file's size as the stream length.
struct FileReader {
  framelift::COBitFileBuf reader;
  framelift::StatusCode Open(framelift::MemFile* file, uint32_t ringSize) { return reader.Open(file, file->size, ringSize); }
  framelift::COBitBuf& bits() { return reader; }
};

struct SegmentReader {
  framelift::CStreamBuf reader;
  framelift::StatusCode Open(framelift::MemFile* file, uint32_t ringSize) { return reader.Open(file, file->size, 0, ringSize); }
  framelift::COBitBuf& bits() { return reader; }
};

template <typename Reader>
struct OpenStream {
  std::vector<uint8_t> bytes;
  framelift::MemFile file;
  Reader reader;
  framelift::StatusCode openStatus;

  OpenStream(std::vector<uint8_t> data, uint32_t ringSize) : bytes(std::move(data)) {
    file = framelift::MemFile{bytes.data(), static_cast<int32_t>(bytes.size()),
                              static_cast<uint32_t>(bytes.size())};
    openStatus = reader.Open(&file, ringSize);
  }
  framelift::COBitBuf& bits() { return reader.bits(); }
};

}  // namespace framelift_test
