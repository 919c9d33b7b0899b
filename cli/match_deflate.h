// A raw deflate stream (RFC 1951) with matches at any distance within the 32 KiB window, found
// through a hash table of one entry per bucket and coded in one dynamic Huffman block (RFC 1951
// 3.2.7) per segment, or stored blocks where those come out smaller. Matches may reach back into
// bytes before the data (the history), so that pieces deflated apart and joined still find
// matches across the joins.
#pragma once

#include <cstddef>
#include <cstdint>

namespace framelift_cli {

// The most bytes DeflateMatches writes for `length` input bytes.
size_t DeflateMatchesBound(size_t length);

// Deflates data[0..length) into out (room for DeflateMatchesBound(length) bytes) and returns the
// bytes written. The `history` bytes before data (the last 32 KiB of them are used) may be
// referenced by matches; the inflater must have produced them just before. With `last` the final
// block ends the stream; otherwise the stream is left open and ends on a byte boundary with an
// empty stored block, as zlib's sync flush does, so another stream's blocks may follow. Returns 0
// when out of memory (a stream is never empty).
size_t DeflateMatches(const uint8_t* data, size_t history, size_t length, bool last, uint8_t* out);

}  // namespace framelift_cli
