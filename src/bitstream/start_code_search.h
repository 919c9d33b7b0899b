// The forward start-code search (ISO/IEC 13818-2 5.2.2 next_start_code) over any bit reader.
#pragma once

#include "bitstream/bit_buf.h"

namespace framelift {

class CStreamBuf;
class COBitFileBuf;

// Positions `in` on the next 00 00 01 prefix at or after the current byte without consuming it;
// a reader that is not byte-aligned first drops the rest of its byte. The caller tests Status()
// afterwards: 1 on a prefix, 0 when the data ends first, negative on a read failure. Where the
// prefix lies in a run of zeros, the position is that of the last two zeros before the 01.
//
// This form searches the bytes the ring holds and steps through refills.
void NextStartCode(COBitBuf& in);

// The same search, with the same position, status and results of the reads that follow, for the
// two readers whose data is one run of the caller's memory: the bytes are searched there directly,
// and the reader moves once, to the prefix or to the last two bytes of the data, reloading only a
// short window of the ring when the target lies past the bytes it holds.
void NextStartCode(CStreamBuf& in);
void NextStartCode(COBitFileBuf& in);

// The bytes the ring holds after such a move, at most: enough for a start code and the header
// fields that follow it, while a search that moves on at once copies little.
constexpr int32_t kStartCodeWindow = 64;

}  // namespace framelift
