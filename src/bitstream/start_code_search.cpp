// The forward start-code search shared by the header parser and the slice layer.
#include "bitstream/start_code_search.h"

#include <cstring>

#include "bitstream/bit_file_buf.h"
#include "dsp/start_code_scan.h"
#include "bitstream/stream_buf.h"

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

// The search proper, from a byte-aligned position with a good status.
void SearchByByteSteps(COBitBuf& in) {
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

// `rest` holds the reader's bytes from the read position (byte-aligned, status 1) to the end of its
// data. From a byte with at least two more after it, a step of the byte loop either stops on
// 00 00 01 or moves one byte on without touching the status; so the loop stops on the first
// prefix in `rest`, and without one it reaches the last two bytes, where it runs out of data
// (ending past a final 00 00, or on the last byte). The reader is moved there in one step, and
// the byte loop takes the last two bytes itself.
template <typename Reader>
void SearchMemory(Reader& in, const uint8_t* rest, int64_t count) {
  const int64_t prefix = FindStartCodePrefix(rest, count);
  int64_t target = prefix;
  if (prefix < 0) target = count > 2 ? count - 2 : 0;
  if (target > 0 && in.MoveAhead(static_cast<int32_t>(target), kStartCodeWindow) != kOk) return;
  if (prefix >= 0) return;
  SearchByByteSteps(in);
}

}  // namespace

void NextStartCode(COBitBuf& in) {
  if (!in.IsByteAligned()) in.GetByte();
  SearchByByteSteps(in);
}

void NextStartCode(CStreamBuf& in) {
  if (!in.IsByteAligned()) in.GetByte();
  if (in.Status() != kOk) return;
  const MemFile* file = in.memFile;
  // A plain stream is one segment of the memory file; anything else steps through the ring.
  if (file == nullptr || file->base == nullptr || in.buffer == nullptr || in.packetised != 0 ||
      in.segments.used != 1) {
    SearchByByteSteps(in);
    return;
  }
  const StreamSegment segment = in.segments.Last();
  const int64_t position = static_cast<int64_t>(in.fillInSegment) - in.AheadCount();
  if (segment.offset < 0 || static_cast<int64_t>(segment.offset) + segment.length > file->size || position < 0 ||
      position > segment.length) {
    SearchByByteSteps(in);
    return;
  }
  SearchMemory(in, file->base + segment.offset + position, segment.length - position);
}

void NextStartCode(COBitFileBuf& in) {
  if (!in.IsByteAligned()) in.GetByte();
  if (in.Status() != kOk) return;
  const MemFile* file = in.memFile;
  if (file == nullptr || file->base == nullptr || in.buffer == nullptr) {
    SearchByByteSteps(in);
    return;
  }
  const int64_t position = static_cast<int64_t>(in.endOffset) - in.AheadCount();
  if (in.fileSize > file->size || position < 0 || position > in.fileSize) {
    SearchByByteSteps(in);
    return;
  }
  SearchMemory(in, file->base + position, in.fileSize - position);
}

}  // namespace framelift
