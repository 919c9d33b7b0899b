// Start-code search over a stream held in memory (ISO/IEC 13818-2 5.3: bytes 00 00 01 then a code).
#pragma once
#include <cstddef>
#include <cstdint>

#include "dsp/start_code_scan.h"
#include "syntax/mpeg_codes.h"

namespace framelift::media {

// Returns the offset of the next 00 00 01 prefix at or after `from` whose code byte lies inside
// the stream, or `size` when there is none.
inline size_t FindStartCode(const uint8_t* data, size_t size, size_t from) {
  if (size < 4 || from >= size - 3) return size;
  // A prefix at i counts while its code byte i + 3 lies inside: search [from, size - 1).
  const int64_t at = FindStartCodePrefix(data + from, static_cast<int64_t>(size - 1 - from));
  return at < 0 ? size : from + static_cast<size_t>(at);
}

}  // namespace framelift::media
