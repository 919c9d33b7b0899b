// COBitFileBuf: the ring's three refill slots over one contiguous memory file.
#include "bitstream/bit_file_buf.h"

namespace framelift {

// Supplies the ring with bytes from one memory file, forwards, backwards or by a reload at a new
// offset. The file range startOffset..endOffset must describe the same bytes as
// backLimit..fillLimit: the fill methods move the offsets and their COBitBuf callers then move the
// ring indices by the returned count, while LoadAt sets both. Each load seeks first, so the memory
// file's own position carries nothing from one call to the next.
COBitFileBuf::COBitFileBuf() : memFile(nullptr), startOffset(0), endOffset(0), fileSize(0) {}

COBitFileBuf::~COBitFileBuf() = default;

StatusCode COBitFileBuf::Open(MemFile* file, int32_t length, uint32_t ringSize) {
  if (file == nullptr || memFile != nullptr) return kInvalid;
  startOffset = endOffset = 0;
  memFile = file;
  if (MemSeek(memFile, 0, 2) != 0) {
    Close();
    return kShortRead;
  }
  // A length of 2^31 or more arrives here negative.
  fileSize = length;
  if (fileSize < 0) {
    Close();
    return kShortRead;
  }
  // memFile and fileSize must be set by now, because SetupBuffer loads the first bytes through
  // Reposition and LoadAt. A length of 0 still opens, with an empty ring.
  const StatusCode r = SetupBuffer(ringSize);
  if (r != kOk) {
    Close();
    return r;
  }
  return kOk;
}

void COBitFileBuf::Close() {
  Reset();
  memFile = nullptr;
  startOffset = endOffset = fileSize = 0;
}

// Offset of the byte at readPos; bits already consumed in it are not counted.
int32_t COBitFileBuf::Tell() const { return startOffset + BehindCount(); }

int32_t COBitFileBuf::Seek(int32_t offset) {
  if (memFile == nullptr || buffer == nullptr) return kInvalid;
  // Returns the number of bytes loaded, not the new offset, so 0 is the normal result at the end
  // of the file.
  return LoadAt(offset, ring);
}

int32_t COBitFileBuf::FillForward(int32_t ringIndex, int32_t count) {
  if (memFile == nullptr || buffer == nullptr || count <= 0) return 0;
  if (count > capacity) count = capacity;
  if (MemSeek(memFile, endOffset, 0) != 0) return 0;
  const int32_t toEnd = static_cast<int32_t>(bufferSize) - ringIndex;
  int32_t written;
  if (toEnd >= count) {
    written = ReadIntoRing(memFile, ringIndex, count);
  } else {
    written = ReadIntoRing(memFile, ringIndex, toEnd);
    // The second part is read only if the first was complete. With size 16, ringIndex 12 and count
    // 8, four bytes go to 12..15 and four to 0..3.
    if (written == toEnd) written += ReadIntoRing(memFile, 0, count - toEnd);
  }
  endOffset += written;
  // Drops the same oldest bytes as ApplyForward does; otherwise Tell would drift.
  if (endOffset - startOffset > capacity) startOffset = endOffset - capacity;
  return written;
}

int32_t COBitFileBuf::FillBackward(int32_t ringIndex, int32_t count) {
  if (memFile == nullptr || buffer == nullptr || count <= 0) return 0;
  if (count > capacity) count = capacity;
  if (count > startOffset) {
    count = startOffset;
    if (startOffset <= 0) return 0;  // nothing precedes the oldest held byte
  }
  if (MemSeek(memFile, startOffset - count, 0) != 0) return 0;
  if (ringIndex >= count) {
    // A short read is an error here, unlike in FillForward: it would leave a gap before the oldest
    // held byte.
    if (ReadIntoRing(memFile, ringIndex - count, count) != count) return kShortRead;
  } else {
    // The bytes wrap around the start of the ring storage.
    const int32_t upper = count - ringIndex;
    // With size 16, ringIndex 3 and count 8, the earlier five bytes go to 11..15 and the later
    // three to 0..2.
    if (ReadIntoRing(memFile, static_cast<int32_t>(bufferSize) - upper, upper) != upper) return kShortRead;
    if (ReadIntoRing(memFile, 0, ringIndex) != ringIndex) return kShortRead;
  }
  startOffset -= count;
  if (endOffset - startOffset > capacity) endOffset = startOffset + capacity;
  return count;
}

int32_t COBitFileBuf::Reposition(int32_t distance, RingPosition& position) {
  if (memFile == nullptr || buffer == nullptr) return kInvalid;
  int32_t behind = position.readPos - position.backLimit;
  if (behind < 0) behind += static_cast<int32_t>(bufferSize);
  return LoadAt(static_cast<int64_t>(startOffset) + behind + distance, position);
}

StatusCode COBitFileBuf::MoveAhead(int32_t n, int32_t window) {
  if (MoveWithinHeld(n)) return kOk;
  if (n < 0 || memFile == nullptr || buffer == nullptr) return SkipBytes(n);
  // endOffset less the bytes ahead is the file offset of readPos.
  const int64_t target = static_cast<int64_t>(endOffset) - AheadCount() + n;
  if (target > fileSize) return SkipBytes(n);
  const int32_t loaded = LoadAt(target, ring, window);
  if (loaded < 0) {
    status = loaded;
    return loaded;
  }
  return kOk;
}

int32_t COBitFileBuf::LoadAt(int64_t target, RingPosition& position, int32_t most) {
  if (target < 0 || target > fileSize) return kInvalid;  // the end itself is a valid position
  if (MemSeek(memFile, static_cast<int32_t>(target), 0) != 0) return kShortRead;
  // Staying within capacity keeps fillLimit a valid index and distinct from readPos when bytes
  // were loaded.
  if (most < 0 || most > capacity) most = capacity;
  const int32_t loaded = ReadIntoRing(memFile, 0, most);
  startOffset = static_cast<int32_t>(target);
  endOffset = startOffset + loaded;
  position = RingPosition{0, 0, 0, loaded, loaded};
  return loaded;
}

}  // namespace framelift
