// The forward start-code search shared by the header parser and the slice layer.
#include "bitstream/start_code_search.h"

#include <cstring>

namespace framelift {

namespace {

// The offset (from the read position) of the first 01 byte among the held bytes at offsets
// [from, to), or -1. The held bytes run to the end of the ring storage and on from its start.
int32_t FindOneAhead(const COBitBuf& in, int32_t from, int32_t to) {
  const int32_t size = static_cast<int32_t>(in.bufferSize);
  const int32_t pos = in.ring.readPos;
  const int32_t toEnd = size - pos;  // offsets [0, toEnd) lie before the wrap
  if (from < toEnd) {
    const int32_t end = to < toEnd ? to : toEnd;
    const void* hit = std::memchr(in.buffer.get() + pos + from, 1, static_cast<size_t>(end - from));
    if (hit != nullptr) return static_cast<int32_t>(static_cast<const uint8_t*>(hit) - in.buffer.get()) - pos;
    from = end;
  }
  if (from >= to) return -1;
  const void* hit = std::memchr(in.buffer.get() + (from - toEnd), 1, static_cast<size_t>(to - from));
  if (hit == nullptr) return -1;
  return static_cast<int32_t>(static_cast<const uint8_t*>(hit) - in.buffer.get()) + toEnd;
}

// While three bytes lie ahead, a step of the byte loop below reads only held bytes and moves only
// the read position: it stops on 00 00 01 or moves one byte on. So the held bytes are searched in
// the ring directly, with the loop's result: true, positioned on the prefix, or false, positioned
// where fewer than three bytes lie ahead.
bool SearchHeldBytes(COBitBuf& in) {
  const int32_t ahead = in.AheadCount();
  if (ahead < 3) return false;
  int32_t start = 0;  // the first start still possible
  for (;;) {
    const int32_t one = FindOneAhead(in, start + 2, ahead);
    if (one < 0) break;
    if (in.ByteAhead(one - 1) == 0 && in.ByteAhead(one - 2) == 0) {
      in.SkipBytes(one - 2);
      return true;
    }
    start = one - 1;
  }
  in.SkipBytes(ahead - 2);
  return false;
}

}  // namespace

void NextStartCode(COBitBuf& in) {
  if (!in.IsByteAligned()) in.GetByte();
  while (in.Status() == kOk) {
    if (SearchHeldBytes(in)) return;
    const int32_t word = in.PeekWord();
    if (in.Status() != kOk) return;
    if (word != 0) {
      in.SkipBytes(1);
      continue;
    }
    in.SkipBytes(2);
    const uint8_t next = in.PeekByte();
    if (in.Status() != kOk) return;
    if (next == 1) {
      in.UnreadBytes(2);  // back onto the first 00 of 00 00 01
      return;
    }
    // 00 00 xx with xx != 01: the second zero may begin the prefix.
    in.UnreadBytes(1);
  }
}

}  // namespace framelift
