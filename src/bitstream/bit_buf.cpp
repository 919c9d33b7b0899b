// COBitBuf: ring set-up, refill bookkeeping and the byte-stepping slow paths.
#include "bitstream/bit_buf.h"

#include "bitstream/mem_file.h"
#include "platform/allocation.h"

namespace framelift {

namespace {

// No stream is 2^31 bytes long, so a move at least that far can never land.
constexpr int64_t kFarthestMove = INT32_MAX;

}  // namespace

// A new object is closed: `buffer` is null and the counts are zero, so a read that needs a byte
// reports end of data until SetupBuffer succeeds.
COBitBuf::COBitBuf()
    : buffer(nullptr), bufferSize(0), capacity(0), ring{0, 0, 0, 0, 0}, forwardChunk(0),
      backwardChunk(0), status(kOk) {}

COBitBuf::~COBitBuf() = default;

void COBitBuf::Reset() {
  buffer.reset();
  bufferSize = 0;
  capacity = 0;
  ring = RingPosition{0, 0, 0, 0, 0};
  forwardChunk = 0;
  backwardChunk = 0;
  status = kOk;
}

// Succeeds once per Reset, since an existing buffer is refused. The first load goes through the
// virtual Reposition, so the source must be ready for it before this call.
StatusCode COBitBuf::SetupBuffer(uint32_t ringSize) {
  if (buffer != nullptr) return kInvalid;
  // Below 11 bytes the chunks cannot honour 5..capacity-5; above 2^31-1 the
  // signed ring indices would overflow.
  if (ringSize < 11 || ringSize > static_cast<uint32_t>(INT32_MAX)) return kInvalid;
  bufferSize = ringSize;
  buffer = NewArray<uint8_t>(ringSize);
  if (buffer == nullptr) return kNoMemory;
  // One slot stays free, so readPos equal to fillLimit can only mean "nothing ahead", not "ring
  // full".
  capacity = static_cast<int32_t>(ringSize - 1);
  // Half the ring meets both chunk limits even at the smallest size: 11 bytes give capacity 10 and
  // chunks of 5, which leaves exactly 5.
  forwardChunk = backwardChunk = static_cast<int32_t>(ringSize / 2);
  const int32_t loaded = Reposition(0, ring);
  if (loaded < 0) {
    Reset();
    return loaded;
  }
  status = kOk;
  return kOk;
}

// The lower bound of 5 matches the widest group a bit read asks for, five bytes. The upper bound
// keeps a refill made with fewer than five bytes ahead from overwriting unread ones. While closed,
// capacity is 0 and any size is refused.
StatusCode COBitBuf::SetChunk(int32_t n, int32_t backward) {
  if (n < 5 || static_cast<int64_t>(capacity) - n < 5) return kInvalid;
  if (backward != 0) {
    backwardChunk = n;
  } else {
    forwardChunk = n;
  }
  return kOk;
}

StatusCode COBitBuf::SetChunks(int32_t forwardN, int32_t backwardN) {
  // Both sizes are checked before either is stored, so a refused pair changes nothing.
  if (forwardN < 5 || backwardN < 5 || static_cast<int64_t>(capacity) - forwardN < 5 ||
      static_cast<int64_t>(capacity) - backwardN < 5) {
    return kInvalid;
  }
  forwardChunk = forwardN;
  backwardChunk = backwardN;
  return kOk;
}

int32_t COBitBuf::GetChunk(int32_t backward) const { return backward != 0 ? backwardChunk : forwardChunk; }

// Accounts for bytes already stored at fillLimit; the oldest bytes give way when the ring
// overflows. With size 11, fillLimit 8, 8 bytes held and 5 written, fillLimit wraps to 2, the
// count is capped at 10 and backLimit becomes 3.
void COBitBuf::ApplyForward(int32_t written) {
  const int32_t size = static_cast<int32_t>(bufferSize);
  ring.fillLimit = static_cast<int32_t>((static_cast<int64_t>(ring.fillLimit) + written) % size);
  ring.validCount += written;
  if (ring.validCount > capacity) {
    // The ring is full: one slot stays free just after the newest byte.
    ring.validCount = capacity;
    ring.backLimit = ring.fillLimit + 1 == size ? 0 : ring.fillLimit + 1;
  }
}

// Mirror of ApplyForward: here the newest bytes give way. With size 11, backLimit 3, a full ring
// and 5 written, backLimit becomes 9 and fillLimit 8.
void COBitBuf::ApplyBackward(int32_t written) {
  const int32_t size = static_cast<int32_t>(bufferSize);
  int64_t back = (static_cast<int64_t>(ring.backLimit) - written) % size;
  if (back < 0) back += size;
  ring.backLimit = static_cast<int32_t>(back);
  ring.validCount += written;
  if (ring.validCount > capacity) {
    ring.validCount = capacity;
    ring.fillLimit = ring.backLimit == 0 ? size - 1 : ring.backLimit - 1;
  }
}

int32_t COBitBuf::ReadIntoRing(MemFile* file, int32_t index, int64_t count) {
  if (buffer == nullptr || count <= 0 || index < 0 || index >= static_cast<int32_t>(bufferSize)) return 0;
  const int64_t room = static_cast<int64_t>(bufferSize) - index;
  // A read does not wrap, so the result may be short of `count` although the file holds more.
  if (count > room) count = room;
  return static_cast<int32_t>(MemRead(buffer.get() + index, 1, static_cast<uint32_t>(count), file));
}

int32_t COBitBuf::RefillAhead(int32_t k) {
  if (buffer == nullptr) {  // closed: nothing can arrive
    MarkEnd();
    return kEnd;
  }
  // The refill is attempted once. A short one still counts if it brings `k` bytes ahead, and
  // whatever arrived stays in the ring even when the end is reported.
  const int32_t written = FillForward(ring.fillLimit, forwardChunk);
  if (written < 0) {
    status = written;
    return written;
  }
  if (written > 0) ApplyForward(written);
  if (AheadCount() < k) {
    MarkEnd();
    return kEnd;
  }
  return kOk;
}

uint32_t COBitBuf::ShowBitsTail(uint8_t n, StatusCode before, int32_t& report) {
  const int32_t held = buffer == nullptr ? 0 : AheadCount();
  const uint32_t offset = ring.bitOffset;
  uint64_t group = 0;  // the next five bytes, missing ones as zero
  for (int32_t i = 0; i < 5; ++i) group = (group << 8) | (i < held ? ByteAhead(i) : 0u);
  const uint32_t value = static_cast<uint32_t>(((group << offset) & 0xFFFFFFFFFFull) >> (40 - n));
  // The caller's peek fetches a whole group, which may be more than the field needs. With offset 4
  // and n 16, 20 bits are needed but four bytes were asked for; three held bytes (24 bits)
  // suffice, so the end mark is withdrawn. Otherwise `report` keeps the caller's kEnd.
  if (static_cast<uint32_t>(held) * 8 >= offset + n) {
    status = before;
    report = kOk;
  }
  return value;
}

StatusCode COBitBuf::SkipBytesSlow(int64_t n) {
  // The argument is 64 bits wide so that negating the lowest int32_t value cannot overflow.
  if (n < 0) return UnreadBytesSlow(-n);
  if (buffer == nullptr || n > kFarthestMove) {
    MarkEnd();
    return kEnd;
  }
  const int64_t size = bufferSize;
  const int64_t beyond = n - AheadCount();  // how far the target lies past the held bytes
  if (beyond <= 0) {
    ring.readPos = static_cast<int32_t>((ring.readPos + n) % size);
    ring.bitOffset = 0;
    return kOk;
  }
  if (beyond >= forwardChunk) {
    // Far: reload the ring at the target rather than stream through.
    if (Reposition(static_cast<int32_t>(n), ring) >= 0) return kOk;
    MarkEnd();
    return kEnd;
  }
  const int32_t written = FillForward(ring.fillLimit, forwardChunk);
  if (written < 0) {
    status = written;
    return written;
  }
  if (written == 0) {
    MarkEnd();
    return kEnd;
  }
  ApplyForward(written);
  if (written >= beyond) {
    // The target is counted from the old readPos, even if the refill overwrote that byte. With
    // size 11, readPos 2, fillLimit 6, n 7 and 5 written, readPos becomes 9 and fillLimit 0,
    // leaving 2 bytes ahead.
    ring.readPos = static_cast<int32_t>((ring.readPos + n) % size);
    ring.bitOffset = 0;
    return kOk;
  }
  // The data ends before the target: step back to where the skip started.
  if (status == kUndoing) {
    status = kNotFound;
    return kNotFound;
  }
  const StatusCode before = status;
  const uint8_t bitOffset = ring.bitOffset;
  status = kUndoing;
  ring.readPos = ring.fillLimit;
  // `n - beyond` is the count that was ahead at the start. With 4 ahead, n 8 and 2 written,
  // stepping back 2 + 8 - 4 = 6 from fillLimit reaches the old position.
  if (UnreadBytes(static_cast<int32_t>(written + n - beyond)) != kOk) {
    status = kNotFound;
    return kNotFound;
  }
  status = before;
  MarkEnd();
  // The step back cleared the bit offset, so it is restored last.
  ring.bitOffset = bitOffset;
  return kEnd;
}

StatusCode COBitBuf::UnreadBytesSlow(int64_t n) {
  if (n < 0) return SkipBytesSlow(-n);
  if (buffer == nullptr || n > kFarthestMove) {
    MarkEnd();
    return kEnd;
  }
  const int64_t size = bufferSize;
  const int64_t held = BehindCount() - n;  // >= 0 when the target is held
  if (held >= 0) {
    ring.readPos = static_cast<int32_t>(((ring.readPos - n) % size + size) % size);
    ring.bitOffset = 0;
    return kOk;
  }
  if (-held >= backwardChunk) {
    if (Reposition(static_cast<int32_t>(-n), ring) >= 0) return kOk;
    MarkEnd();
    return kEnd;
  }
  const int32_t written = FillBackward(ring.backLimit, backwardChunk);
  if (written < 0) {
    status = written;
    return written;
  }
  if (written == 0) {
    MarkEnd();
    return kEnd;
  }
  ApplyBackward(written);
  if (written >= -held) {
    // The inner remainder can be negative, hence the added `size` before the second one.
    ring.readPos = static_cast<int32_t>(((ring.readPos - n) % size + size) % size);
    ring.bitOffset = 0;
    return kOk;
  }
  // The data starts after the target: move forward to where the step started.
  if (status == kUndoing) {
    status = kNotFound;
    return kNotFound;
  }
  const StatusCode before = status;
  const uint8_t bitOffset = ring.bitOffset;
  status = kUndoing;
  ring.readPos = ring.backLimit;
  // `held` is negative here, so `n + held` is the count that was behind at the start. With 4
  // behind, n 8 and 2 written, the way back from backLimit is 2 + 8 - 4 = 6 bytes.
  if (SkipBytes(static_cast<int32_t>(written + n + held)) != kOk) {
    status = kNotFound;
    return kNotFound;
  }
  status = before;
  MarkEnd();
  ring.bitOffset = bitOffset;
  return kEnd;
}

}  // namespace framelift
