// Writing an output file whole or not at all: the bytes go to a temporary file beside the target,
// which is renamed over the target only when everything has been written.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace framelift_cli {

// Reads a whole file ("-" is standard input). Returns false with `error` set on failure.
// The most bytes read from one input. The library decodes at most 30 pictures, which even at the
// highest MPEG-2 bit rates take a few tens of megabytes, so a multi-gigabyte file is never read
// whole (a thumbnailer must not take memory in proportion to the file).
constexpr size_t kInputReadLimit = size_t{128} << 20;

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& error,
                   size_t limit = kInputReadLimit);

// Writes the pieces, in order, to `path` atomically. Returns false with `error` set on failure,
// leaving no file behind.
bool WriteFileAtomically(const std::string& path, const std::vector<std::pair<const void*, size_t>>& pieces,
                         std::string& error);

}  // namespace framelift_cli
