// Writing an output file whole or not at all: the bytes go to a temporary file beside the target,
// which is renamed over the target only when everything has been written.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace framelift_cli {

// Reads a whole file ("-" is standard input). Returns false with `error` set on failure.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& error);

// Writes the pieces, in order, to `path` atomically. Returns false with `error` set on failure,
// leaving no file behind.
bool WriteFileAtomically(const std::string& path, const std::vector<std::pair<const void*, size_t>>& pieces,
                         std::string& error);

}  // namespace framelift_cli
