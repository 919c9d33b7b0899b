// Start-code search over a stream held in memory (ISO/IEC 13818-2 5.3: bytes 00 00 01 then a code).
#pragma once
#include <cstddef>
#include <cstdint>

#include "syntax/mpeg_codes.h"

namespace framelift::media {

// Returns the offset of the next 00 00 01 prefix at or after `from` whose code byte lies inside
// the stream, or `size` when there is none.
inline size_t FindStartCode(const uint8_t* data, size_t size, size_t from) {
  for (size_t i = from; i + 3 < size; ++i) {
    if (data[i + 2] > 1) {
      i += 2;  // none of the next two positions can start a prefix either
    } else if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1) {
      return i;
    }
  }
  return size;
}

}  // namespace framelift::media
