// Inline hot paths of COBitBuf: byte, word and bit-field reads over the ring.
#pragma once
// Included at the end of bit_buf.h only.

namespace framelift {

// Reads bytes, big-endian words and bit fields from the ring, refilling it when too few bytes lie
// ahead. Peek and Show forms leave the position alone; Get forms build on them and advance only
// after success. Each read first passes through EnsureAhead, and the byte and bit position live in
// `ring`, shared by all of them. A failed read generally yields 0, which is also a legal value, so
// the `report` overloads or Status tell the two apart. Byte and word reads ignore bitOffset, while
// bit fields start from it.
inline int32_t COBitBuf::Status() const { return status; }

inline void COBitBuf::ResetStatus() { status = kOk; }

inline bool COBitBuf::IsByteAligned() const { return ring.bitOffset == 0; }

inline uint8_t COBitBuf::BitPosition() const { return ring.bitOffset; }

// A negative difference means the held bytes wrap round the end of the storage: size 11, readPos 9
// and fillLimit 2 give -7 + 11 = 4.
inline int32_t COBitBuf::AheadCount() const {
  const int32_t ahead = ring.fillLimit - ring.readPos;
  return ahead < 0 ? ahead + static_cast<int32_t>(bufferSize) : ahead;
}

inline int32_t COBitBuf::BehindCount() const {
  const int32_t behind = ring.readPos - ring.backLimit;
  return behind < 0 ? behind + static_cast<int32_t>(bufferSize) : behind;
}

inline int32_t COBitBuf::EnsureAhead(int32_t k) {
  if (AheadCount() >= k) return kOk;
  return RefillAhead(k);
}

// Only called for bytes known to be held, so the index stays inside the ring.
inline uint8_t COBitBuf::ByteAhead(int32_t i) const {
  int32_t index = ring.readPos + i;
  if (index >= static_cast<int32_t>(bufferSize)) index -= static_cast<int32_t>(bufferSize);
  return buffer[index];
}

// One subtraction is enough because n is at most the bytes ahead, which is less than the ring
// size. bitOffset is left for the caller to set.
inline void COBitBuf::AdvanceBytes(int32_t n) {
  int32_t index = ring.readPos + n;
  if (index >= static_cast<int32_t>(bufferSize)) index -= static_cast<int32_t>(bufferSize);
  ring.readPos = index;
}

// The partial byte is not rounded up: from bit 3 of a byte, n = 1 lands on bit 0 of the next byte,
// and n = 0 returns to bit 0 of the same one.
inline bool COBitBuf::MoveWithinHeld(int32_t n) {
  if (n < 0 || n > AheadCount()) return false;
  AdvanceBytes(n);
  ring.bitOffset = 0;
  return true;
}

inline uint8_t COBitBuf::PeekByte(int32_t& report) {
  report = EnsureAhead(1);
  if (report != kOk) return 0;
  return buffer[ring.readPos];
}

inline uint8_t COBitBuf::PeekByte() {
  int32_t report;
  return PeekByte(report);
}

// Takes the whole byte at readPos, including bits of it already consumed.
inline uint8_t COBitBuf::GetByte(int32_t& report) {
  report = EnsureAhead(1);
  if (report != kOk) return 0;
  const uint8_t value = buffer[ring.readPos];
  AdvanceBytes(1);
  ring.bitOffset = 0;
  return value;
}

inline uint8_t COBitBuf::GetByte() {
  int32_t report;
  return GetByte(report);
}

inline int32_t COBitBuf::PeekWord(int32_t& report) {
  report = EnsureAhead(2);
  if (report != kOk) return 0;
  // ByteAhead wraps each index separately, so the two bytes may lie on either side of the ring's
  // end.
  return (static_cast<int32_t>(ByteAhead(0)) << 8) | ByteAhead(1);
}

inline int32_t COBitBuf::PeekWord() {
  int32_t report;
  return PeekWord(report);
}

inline uint16_t COBitBuf::GetWord(int32_t& report) {
  const int32_t value = PeekWord(report);
  if (report != kOk) return 0;
  AdvanceBytes(2);
  ring.bitOffset = 0;
  return static_cast<uint16_t>(value);
}

inline uint16_t COBitBuf::GetWord() {
  int32_t report;
  return GetWord(report);
}

inline uint32_t COBitBuf::PeekDword(int32_t& report) {
  report = EnsureAhead(4);
  if (report != kOk) return 0;
  // The bytes are widened to unsigned first, as shifting a promoted byte of 0x80 or more by 24
  // would not fit a signed int.
  return (static_cast<uint32_t>(ByteAhead(0)) << 24) | (static_cast<uint32_t>(ByteAhead(1)) << 16) |
         (static_cast<uint32_t>(ByteAhead(2)) << 8) | ByteAhead(3);
}

inline uint32_t COBitBuf::PeekDword() {
  int32_t report;
  return PeekDword(report);
}

inline uint32_t COBitBuf::GetDword(int32_t& report) {
  const uint32_t value = PeekDword(report);
  if (report != kOk) return 0;
  AdvanceBytes(4);
  ring.bitOffset = 0;
  return value;
}

inline uint32_t COBitBuf::GetDword() {
  int32_t report;
  return GetDword(report);
}

// The byte group is fixed by n + bitOffset: 1, 2, 4 or 5 bytes. Widths outside
// 1..32 (and 0 at bitOffset 0) are refused with -3. When the group reaches past the
// end of the data, ShowBitsTail assembles the bits from the bytes that remain.
inline uint32_t COBitBuf::ShowBits(uint8_t n, int32_t& report) {
  const uint32_t offset = ring.bitOffset;
  if (n > 32 || (n == 0 && offset == 0)) {
    status = kInvalid;
    report = kInvalid;
    return 0;
  }
  // Saved before the peek, because a peek that fails marks the end of data and ShowBitsTail may
  // have to take that back.
  const StatusCode before = status;
  const uint32_t width = n + offset;  // 1..39
  if (width <= 8) {
    const uint32_t b = PeekByte(report);
    if (report != kOk) return report == kEnd ? ShowBitsTail(n, before, report) : 0;
    // The mask drops consumed bits pushed above the byte. For byte 10110100, offset 3 and n 4, the
    // shift leaves 10100000 and the result is 1010.
    return ((b << offset) & 0xFFu) >> (8 - n);
  }
  if (width <= 16) {
    const uint32_t w = static_cast<uint32_t>(PeekWord(report));
    if (report != kOk) return report == kEnd ? ShowBitsTail(n, before, report) : 0;
    return ((w << offset) & 0xFFFFu) >> (16 - n);
  }
  if (width <= 32) {
    const uint32_t d = PeekDword(report);
    if (report != kOk) return report == kEnd ? ShowBitsTail(n, before, report) : 0;
    // No mask is needed: the consumed bits fall off the top of the 32-bit value.
    return (d << offset) >> (32 - n);
  }
  // 33..39 bits: the first four bytes and the top bits of the fifth.
  report = EnsureAhead(5);
  if (report != kOk) return report == kEnd ? ShowBitsTail(n, before, report) : 0;
  const uint32_t d = (static_cast<uint32_t>(ByteAhead(0)) << 24) |
                     (static_cast<uint32_t>(ByteAhead(1)) << 16) |
                     (static_cast<uint32_t>(ByteAhead(2)) << 8) | ByteAhead(3);
  const uint32_t e = ByteAhead(4);
  // With offset 5 and n 32 the width is 37: the first part leaves five low bits empty and `e >> 3`
  // fills them with the top five bits of the fifth byte.
  return ((d << offset) >> (32 - n)) | (e >> (40 - width));
}

inline uint32_t COBitBuf::ShowBits(uint8_t n) {
  int32_t report;
  return ShowBits(n, report);
}

inline int32_t COBitBuf::ShowFewBits(uint8_t n, int32_t& report) {
  const uint32_t offset = ring.bitOffset;
  const uint32_t width = n + offset;
  if (n == 0 || width > 16) {
    // Outside the few-bits contract: the general form gives the right bits.
    return static_cast<int32_t>(ShowBits(n, report));
  }
  const StatusCode before = status;
  if (width <= 8) {
    const uint32_t b = PeekByte(report);
    if (report != kOk) return report == kEnd ? static_cast<int32_t>(ShowBitsTail(n, before, report)) : 0;
    return static_cast<int32_t>(((b << offset) & 0xFFu) >> (8 - n));
  }
  const uint32_t w = static_cast<uint32_t>(PeekWord(report));
  if (report != kOk) return report == kEnd ? static_cast<int32_t>(ShowBitsTail(n, before, report)) : 0;
  return static_cast<int32_t>(((w << offset) & 0xFFFFu) >> (16 - n));
}

inline int32_t COBitBuf::ShowFewBits(uint8_t n) {
  int32_t report;
  return ShowFewBits(n, report);
}

// A padded value from the end of the data comes with a failing report, so it is dropped here and
// the position stays put.
inline uint32_t COBitBuf::GetBits(uint8_t n) {
  int32_t report;
  const uint32_t value = ShowBits(n, report);
  if (report != kOk) return 0;
  // With offset 5 and n 14, t is 19: two whole bytes on, then bit 3. No bounds check is needed,
  // since ShowBits has confirmed that these bits are held.
  const uint32_t t = n + ring.bitOffset;
  AdvanceBytes(static_cast<int32_t>(t >> 3));
  ring.bitOffset = static_cast<uint8_t>(t & 7);
  return value;
}

inline uint8_t COBitBuf::GetFewBits(uint8_t n) {
  int32_t report;
  const int32_t value = ShowFewBits(n, report);
  if (report != kOk) return 0;
  const uint32_t t = n + ring.bitOffset;
  AdvanceBytes(static_cast<int32_t>(t >> 3));
  ring.bitOffset = static_cast<uint8_t>(t & 7);
  // Only the low 8 bits are returned, though the position moves by the full n.
  return static_cast<uint8_t>(value);
}

inline StatusCode COBitBuf::FlushBits(uint32_t n) {
  const uint32_t t = ring.bitOffset + n;
  // A move that stays inside the current byte is not checked against the held data.
  if (t < 8) {
    ring.bitOffset = static_cast<uint8_t>(t);
    return kOk;
  }
  const StatusCode r = SkipBytes(static_cast<int32_t>(t >> 3));
  if (r != kOk) return r;
  // SkipBytes clears bitOffset, so the remainder is set afterwards. At end of data the early
  // return above leaves the old position in force.
  ring.bitOffset = static_cast<uint8_t>(t & 7);
  return kOk;
}

// Fast path for targets already held, including the spot just past the newest byte; negative or
// longer moves take the slow path.
inline StatusCode COBitBuf::SkipBytes(int32_t n) {
  if (n >= 0 && n <= AheadCount()) {
    AdvanceBytes(n);
    ring.bitOffset = 0;
    return kOk;
  }
  return SkipBytesSlow(n);
}

// Fast path back to any byte still held, as far as backLimit; bitOffset becomes 0, so n = 0
// rewinds to the start of the current byte.
inline StatusCode COBitBuf::UnreadBytes(int32_t n) {
  if (n >= 0 && n <= BehindCount()) {
    int32_t index = ring.readPos - n;
    if (index < 0) index += static_cast<int32_t>(bufferSize);
    ring.readPos = index;
    ring.bitOffset = 0;
    return kOk;
  }
  return UnreadBytesSlow(n);
}

inline void COBitBuf::ResumeAfter(int64_t bytes, uint8_t bitOffset, StatusCode readerStatus) {
  // The move comes first because it clears bitOffset and may change the status; both are then
  // replaced by the other reader's values.
  if (bytes > 0) SkipBytes(static_cast<int32_t>(bytes));
  ring.bitOffset = bitOffset;
  status = readerStatus;
}

}  // namespace framelift
