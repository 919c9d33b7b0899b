// A raw deflate stream (RFC 1951) of literals and runs only: matches at distance 1, coded in
// dynamic Huffman blocks (RFC 1951 3.2.7), or stored blocks where those come out smaller.
#pragma once

#include <cstddef>
#include <cstdint>

namespace framelift_cli {

// The most bytes DeflateRuns writes for `length` input bytes.
size_t DeflateRunsBound(size_t length);

// Deflates data[0..length) into out (room for DeflateRunsBound(length) bytes) and returns the
// bytes written. With `last` the final block ends the stream; otherwise the stream is left open
// and ends on a byte boundary with an empty stored block, as zlib's sync flush does, so another
// stream's blocks may follow. Returns 0 when out of memory (a stream is never empty).
size_t DeflateRuns(const uint8_t* data, size_t length, bool last, uint8_t* out);

// The ways DeflateRuns can take, all writing the same bytes: the plain tokenizer (the reference),
// the runs found in a bitmap of equal neighbours made eight bytes at a time, or made with SSE2
// (where built for x86 with SSE2; elsewhere it is the portable one). DeflateRuns takes the last.
enum class RunsPath { kReference, kPortable, kSse2 };
size_t DeflateRunsWith(RunsPath path, const uint8_t* data, size_t length, bool last, uint8_t* out);

}  // namespace framelift_cli
