// Reading test fixtures and building C-interface input buffers.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace framelift_test {

// The path of a fixture under tests/data.
std::string DataPath(const std::string& relative);

// Reads a whole file; a .gz file is decompressed. Returns false when it cannot be read.
bool ReadFile(const std::string& path, std::vector<uint8_t>& bytes);

// Builds the C interface's input: the native cancel-flag pointer, then the stream bytes.
std::vector<uint8_t> HostBuffer(const std::vector<uint8_t>& stream, const int32_t* cancelFlag = nullptr);

// FNV-1a 64-bit digest of `count` bytes (the same digest tests/host/bitmap_digest.c prints).
uint64_t Fnv1a64(const void* data, size_t count);

// PSNR in dB of two equally sized 8-bit planes; 99 when they are identical.
double Psnr(const uint8_t* a, const uint8_t* b, size_t count);
// The same from the sum of squared differences of `count` 8-bit samples.
double PsnrOfSquaredError(double squaredError, double count);

}  // namespace framelift_test
