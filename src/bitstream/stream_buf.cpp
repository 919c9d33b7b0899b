// CStreamBuf: the ring's refill slots over a list of segments of one memory file.
#include "bitstream/stream_buf.h"

namespace framelift {

// Maps the ring onto positions in the memory file: startInSegment is the offset of the oldest held
// byte within the first listed segment, fillInSegment the offset just past the newest held byte
// within the last one. FillForward and FillBackward read bytes in at either end, listing further
// segments as needed, and then move the opposite offset by whatever the ring's capacity pushes
// out. SeekSegment, MoveAhead and Reposition work out a target segment and offset and hand them to
// Load, which restarts the ring and the list there. Open has to succeed before bytes can be read.
CStreamBuf::CStreamBuf()
    : memFile(nullptr), packetised(0), startInSegment(0), fillInSegment(0) {}

CStreamBuf::~CStreamBuf() = default;

// Lists the whole stream as one segment at offset 0 before the ring is set up. The failure paths
// after memFile is stored go through Close, so a failed Open leaves no file attached.
StatusCode CStreamBuf::Open(MemFile* file, int32_t length, int32_t packetisedFlag, uint32_t ringSize) {
  if (segments.status != kOk) return segments.status;
  if (file == nullptr || packetScratch != nullptr) return kInvalid;
  memFile = file;
  if (packetisedFlag != 0) {
    // No packet locator exists, so packet payloads cannot be listed.
    Close();
    return kUnsupported;
  }
  packetised = 0;
  if (MemSeek(memFile, 0, 2) != 0) {
    Close();
    return kShortRead;
  }
  // A length of 2^31 or more arrives here negative.
  if (length < 0) {
    Close();
    return kShortRead;
  }
  if (MemSeek(memFile, 0, 0) != 0) {
    Close();
    return kShortRead;
  }
  startInSegment = fillInSegment = 0;
  segments.PushLast(StreamSegment{0, 0, length});
  const StatusCode r = SetupBuffer(ringSize);
  if (r != kOk) {
    Close();
    return r;
  }
  return kOk;
}

void CStreamBuf::Close() {
  segments.Clear();  // the pool stays allocated
  // Open refuses to run while packetScratch is set, so it has to be released here for the object
  // to be opened again.
  packetScratch.reset();
  Reset();
  memFile = nullptr;
  packetised = 0;
  startInSegment = fillInSegment = 0;
}

bool CStreamBuf::IsPacketised() const { return packetised != 0; }

// Turns the read position into a segment and an offset in it by walking back from the newest
// segment. With fillInSegment 10 and 30 bytes ahead, r is -20; if the segment before has 50 bytes,
// the position is its offset 30.
int32_t CStreamBuf::TellSegment(StreamSegment* segment) {
  int32_t r = fillInSegment - AheadCount();
  segments.CursorToLast();
  StreamSegment found = segments.CursorRecord();
  while (r < 0) {
    if (!segments.CursorEarlier()) {  // cannot happen while the list covers the ring
      r = 0;
      break;
    }
    found = segments.CursorRecord();
    r += found.length;
  }
  if (segment != nullptr) *segment = found;
  return r;
}

int32_t CStreamBuf::SeekSegment(const StreamSegment& segment, int32_t offset) {
  if (offset < 0 || offset > segment.length || segment.status < 0) return kInvalid;
  if (memFile == nullptr || buffer == nullptr) return kInvalid;
  const int64_t start = static_cast<int64_t>(segment.offset) + offset;
  // Load adds the two offsets in 32 bits, so their sum must fit. An offset equal to the segment
  // length passes and loads no bytes.
  if (segment.offset < 0 || start > INT32_MAX) return kInvalid;
  return Load(segment, offset, ring);
}

// Refills the ring from index 0 and makes the segment the list's single entry, so bytes held
// before are gone afterwards. The count is cut to the segment's rest, to most and to capacity.
int32_t CStreamBuf::Load(const StreamSegment& segment, int32_t offset, RingPosition& position, int32_t most) {
  int32_t n = segment.length - offset;
  if (most < 0 || most > capacity) most = capacity;
  if (n > most) n = most;
  if (n < 0) n = 0;
  if (MemSeek(memFile, segment.offset + offset, 0) != 0) return kShortRead;
  n = ReadIntoRing(memFile, 0, n);
  startInSegment = offset;
  fillInSegment = offset + n;
  segments.Clear();
  segments.PushFirst(segment);
  position = RingPosition{0, 0, 0, n, n};
  return n;
}

StatusCode CStreamBuf::MoveAhead(int32_t n, int32_t window) {
  if (MoveWithinHeld(n)) return kOk;
  if (n < 0 || segments.used != 1 || memFile == nullptr || buffer == nullptr) return SkipBytes(n);
  const StreamSegment segment = segments.Last();
  // With fillInSegment 1000, 100 bytes ahead and n 500, the target is offset 1400. A target equal
  // to the segment length is accepted and leaves an empty ring at the end.
  const int64_t target = static_cast<int64_t>(fillInSegment) - AheadCount() + n;
  if (target > segment.length) return SkipBytes(n);
  const int32_t loaded = Load(segment, static_cast<int32_t>(target), ring, window);
  if (loaded < 0) {
    status = loaded;
    return loaded;
  }
  return kOk;
}

// There is no packet layer: a plain stream is one segment, so there is never a
// further one in either direction.
void CStreamBuf::FindNextPacket(int32_t offset, StreamSegment* segment) {
  (void)offset;
  if (segment == nullptr) return;
  segment->length = 0;
  // ListNextSegment and Reposition test this negative status first, which ends their loops.
  segment->status = kInvalid;
}

void CStreamBuf::FindPrevPacket(int32_t offset, StreamSegment* segment) {
  (void)offset;
  if (segment == nullptr) return;
  segment->length = 0;
  segment->status = kInvalid;
}

bool CStreamBuf::ListNextSegment(StreamSegment& segment) {
  do {
    FindNextPacket(segment.offset + segment.length, &segment);
    if (segment.status < 0) return false;
  } while (segment.length == 0);
  return segments.PushLast(segment);
}

bool CStreamBuf::ListPrevSegment(StreamSegment& segment) {
  do {
    // A listed segment's status counts the header bytes before its run, so the subtraction gives
    // where its header begins.
    FindPrevPacket(segment.offset - segment.status, &segment);
    if (segment.status < 0) return false;
  } while (segment.length == 0);
  return segments.PushFirst(segment);
}

// Reads up to count bytes to ringIndex onward, in pieces cut where the segment or the ring storage
// ends. The ring's own limits are not changed here, just the segment bookkeeping.
int32_t CStreamBuf::FillForward(int32_t ringIndex, int32_t count) {
  if (memFile == nullptr || buffer == nullptr || count <= 0) return 0;
  if (count > capacity) count = capacity;
  const int32_t size = static_cast<int32_t>(bufferSize);
  int32_t p = ringIndex;
  int32_t sum = 0;
  int32_t left = count;
  int32_t toRingEnd = size - p;
  StreamSegment seg = segments.Last();
  int32_t segLeft = seg.length - fillInSegment;
  if (segLeft <= 0) {
    if (!ListNextSegment(seg)) return 0;
    fillInSegment = 0;
    segLeft = seg.length;
  }
  if (MemSeek(memFile, seg.offset + fillInSegment, 0) != 0) return 0;
  while (sum < count) {
    if (toRingEnd > segLeft) {
      // The segment ends before the ring storage does.
      if (segLeft >= left) {
        const int32_t got = ReadIntoRing(memFile, p, left);
        sum += got;
        fillInSegment += got;
        break;
      }
      const int32_t got = ReadIntoRing(memFile, p, segLeft);
      sum += got;
      fillInSegment += got;
      // fillInSegment has moved by the bytes actually read, so it still matches the ring after a
      // short read.
      if (got < segLeft) break;
      const int32_t used = segLeft;
      if (!ListNextSegment(seg)) break;
      fillInSegment = 0;
      p += used;
      toRingEnd = size - p;
      left -= used;
      segLeft = seg.length;
      if (MemSeek(memFile, seg.offset, 0) != 0) break;
    } else {
      // The ring storage ends first, or both end together.
      if (toRingEnd >= left) {
        const int32_t got = ReadIntoRing(memFile, p, left);
        sum += got;
        fillInSegment += got;
        break;
      }
      const int32_t got = ReadIntoRing(memFile, p, toRingEnd);
      sum += got;
      fillInSegment += got;
      if (got < toRingEnd) break;
      segLeft -= toRingEnd;
      left -= toRingEnd;
      // No seek is needed, as the next piece follows in the same segment. With size 64, p 60 and
      // 10 bytes wanted, 4 go to index 60 and 6 to index 0.
      p = 0;
      toRingEnd = size;
    }
  }
  // Drop what falls out of the ring at the old end.
  const int32_t excess = ring.validCount + sum - capacity;
  if (excess > 0) {
    startInSegment += excess;
    while (segments.used > 1 && startInSegment > segments.First().length) {
      startInSegment -= segments.First().length;
      segments.PopFirst();
    }
  }
  return sum;
}

// Fills the count ring bytes that end just below index end, in file order. With size 64, end 3 and
// count 10, 7 bytes go to 57..63, then 3 to 0..2; the second read is skipped if the first falls
// short.
int32_t CStreamBuf::ReadBelow(int32_t end, int32_t count, bool wraps) {
  if (!wraps) return ReadIntoRing(memFile, end - count, count);
  const int32_t upper = count - end;
  int32_t got = ReadIntoRing(memFile, static_cast<int32_t>(bufferSize) - upper, upper);
  if (got == upper) got += ReadIntoRing(memFile, 0, end);
  return got;
}

int32_t CStreamBuf::FillBackward(int32_t ringIndex, int32_t count) {
  if (memFile == nullptr || buffer == nullptr || count <= 0) return 0;
  if (count > capacity) count = capacity;
  const int32_t size = static_cast<int32_t>(bufferSize);
  int32_t a = ringIndex;
  int32_t sum = 0;
  int32_t left = count;
  StreamSegment seg = segments.First();
  if (startInSegment <= 0) {
    if (!ListPrevSegment(seg)) return 0;
    startInSegment = seg.length;
  }
  while (sum < count) {
    if (startInSegment >= left) {
      // One segment suffices: the bytes go below ring index a, around the ring's start when a < left.
      if (MemSeek(memFile, seg.offset + startInSegment - left, 0) != 0) break;
      const int32_t got = ReadBelow(a, left, a < left);
      // Bytes are placed from the low end up, so a partial read would leave a gap next to the
      // bytes already held. A read of nothing just ends the fill.
      if (got != left && got != 0) return kShortRead;
      sum += got;
      startInSegment -= got;
      break;
    }
    // The segment runs out: all of its remaining bytes below ring index a, then the one before.
    if (MemSeek(memFile, seg.offset, 0) != 0) break;
    const int32_t want = startInSegment;
    const bool wraps = a <= startInSegment;
    const int32_t got = ReadBelow(a, want, wraps);
    if (got < want) {
      if (got == 0) break;
      return kShortRead;
    }
    sum += want;
    if (!ListPrevSegment(seg)) {
      startInSegment = 0;
      break;
    }
    // The next piece ends where this one began: with size 64, a 3 and want 10, that is index 57.
    a = wraps ? size - (want - a) : a - want;
    left -= want;
    startInSegment = seg.length;
  }
  // Drop what falls out of the ring at the new end.
  const int32_t excess = ring.validCount + sum - capacity;
  if (excess > 0) {
    // With fillInSegment 5 and an excess of 8 the result is -3, so the newest segment is popped
    // and a 50-byte one before it gives 47.
    fillInSegment -= excess;
    while (fillInSegment < 0 && segments.used > 1) {
      segments.PopLast();
      fillInSegment += segments.Last().length;
    }
    if (fillInSegment < 0) fillInSegment = 0;
  }
  return sum;
}

// Moves distance bytes from position's read position, counting from the newest segment when going
// forward and from the oldest when going back. Until Load runs, just the list's cursor has moved,
// so an error return leaves the ring and offsets as they were.
int32_t CStreamBuf::Reposition(int32_t distance, RingPosition& position) {
  if (memFile == nullptr || buffer == nullptr) return kInvalid;
  const int32_t size = static_cast<int32_t>(bufferSize);
  StreamSegment seg;
  int64_t b;
  if (distance >= 0) {
    int32_t ahead = position.fillLimit - position.readPos;
    if (ahead < 0) ahead += size;
    b = static_cast<int64_t>(fillInSegment) + distance - ahead;  // from the start of the newest segment
    segments.CursorToLast();
    seg = segments.CursorRecord();
    while (b < 0) {
      if (!segments.CursorEarlier()) return kInvalid;
      seg = segments.CursorRecord();
      b += seg.length;
    }
    while (b > seg.length) {
      b -= seg.length;
      FindNextPacket(seg.offset + seg.length, &seg);
      if (seg.status < 0) return seg.status;
    }
  } else {
    int32_t behind = position.readPos - position.backLimit;
    if (behind < 0) behind += size;
    // With startInSegment 200, 50 bytes behind and distance -100, b is 150. A b at or past the
    // segment's length belongs to a later one.
    b = static_cast<int64_t>(startInSegment) + behind + distance;  // from the start of the oldest segment
    segments.CursorToFirst();
    seg = segments.CursorRecord();
    while (b >= seg.length) {
      if (!segments.CursorLater()) return kInvalid;
      b -= seg.length;
      seg = segments.CursorRecord();
    }
    while (b < 0) {
      FindPrevPacket(seg.offset - seg.status, &seg);
      if (seg.status < 0) return seg.status;
      b += seg.length;
    }
  }
  return Load(seg, static_cast<int32_t>(b), position);
}

}  // namespace framelift
