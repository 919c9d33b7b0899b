// The forward start-code search (ISO/IEC 13818-2 5.2.2 next_start_code) over any bit reader.
#pragma once

#include "bitstream/bit_buf.h"

namespace framelift {

// Positions `in` on the next 00 00 01 prefix at or after the current byte without consuming it;
// a reader that is not byte-aligned first drops the rest of its byte. The caller tests Status()
// afterwards: 1 on a prefix, 0 when the data ends first, negative on a read failure.
void NextStartCode(COBitBuf& in);

}  // namespace framelift
