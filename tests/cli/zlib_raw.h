// zlib on raw deflate streams (RFC 1951, no zlib header): the reference the tests of the tool's
// deflates hold them to.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace framelift_cli_test {

// The bytes `stream` inflates to, at most expected + 1 of them (so a longer result shows); `error`
// names zlib's status when the stream does not end there, and input left after its end.
std::vector<uint8_t> InflateRaw(const std::vector<uint8_t>& stream, size_t expected, std::string& error);

// `data` deflated by zlib at `level` with `strategy` (Z_RLE, Z_FILTERED, ...) into `stream`, in one
// call; a fatal failure of the test when zlib does not start or does not end the stream (call it
// in ASSERT_NO_FATAL_FAILURE).
void DeflateRawWithZlib(const std::vector<uint8_t>& data, int level, int strategy, std::vector<uint8_t>& stream);

}  // namespace framelift_cli_test
