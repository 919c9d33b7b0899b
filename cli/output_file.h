// Reading an input, and writing an output file so that no reader ever takes a partial picture for a
// whole one.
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

using OutputPieces = std::vector<std::pair<const void*, size_t>>;

// Writes the pieces, in order, to `path`. Returns false with `error` set on failure.
// - `path` names no file: the bytes go to a temporary file beside it, renamed to `path` once all is
//   written; on failure nothing is left behind.
// - `path` is an existing regular file that we may write: the bytes go into that very file
//   (truncated first), because whoever made it may hold it open and read it after we exit, as
//   thumbnail services do; renaming over it would leave them their own empty file. On failure the
//   file is truncated to empty, so a partial picture never looks complete.
// - `path` is a FIFO or a character device (/dev/stdout, a pipe): the bytes are written to it.
// - An existing file we may not write falls back to the rename, as before in-place writing.
// There is no fsync: the picture can always be made again, and a flush per thumbnail costs more
// than the picture.
bool WriteOutputFile(const std::string& path, const OutputPieces& pieces, std::string& error);

}  // namespace framelift_cli
