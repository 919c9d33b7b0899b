// Ring-buffered bit reader: the read operations shared by every stream reader.
#pragma once
#include <cstdint>
#include <memory>

#include "bitstream/bit_core.h"
#include "status.h"

namespace framelift {

struct MemFile;

// The part of the ring state that a reload overwrites as a whole.
struct RingPosition {
  int32_t readPos;    // ring index of the byte holding the next unread bit
  uint8_t bitOffset;  // 0..7 bits of that byte already consumed, MSB first
  int32_t backLimit;  // ring index of the oldest byte held
  int32_t fillLimit;  // ring index one past the newest byte held
  int32_t validCount; // bytes held, from backLimit up to fillLimit
};

class COBitBuf {
 public:
  COBitBuf();

  // Refill slots implemented by each source.
  virtual int32_t FillForward(int32_t ringIndex, int32_t count) = 0;
  virtual int32_t FillBackward(int32_t ringIndex, int32_t count) = 0;
  virtual int32_t Reposition(int32_t distance, RingPosition& position) = 0;

  void Reset();
  StatusCode SetupBuffer(uint32_t ringSize);
  StatusCode SetChunk(int32_t n, int32_t backward);
  StatusCode SetChunks(int32_t forwardN, int32_t backwardN);
  int32_t GetChunk(int32_t backward) const;

  int32_t Status() const;
  void ResetStatus();
  bool IsByteAligned() const;
  uint8_t BitPosition() const;

  uint8_t PeekByte();
  uint8_t PeekByte(int32_t& report);
  uint8_t GetByte();
  uint8_t GetByte(int32_t& report);
  int32_t PeekWord();
  int32_t PeekWord(int32_t& report);
  uint16_t GetWord();
  uint16_t GetWord(int32_t& report);
  uint32_t PeekDword();
  uint32_t PeekDword(int32_t& report);
  uint32_t GetDword();
  uint32_t GetDword(int32_t& report);
  // Bit fields of 1..32 bits, MSB first; other widths store -3 and read nothing.
  uint32_t ShowBits(uint8_t n);
  uint32_t ShowBits(uint8_t n, int32_t& report);
  int32_t ShowFewBits(uint8_t n);
  int32_t ShowFewBits(uint8_t n, int32_t& report);
  uint32_t GetBits(uint8_t n);
  uint8_t GetFewBits(uint8_t n);
  StatusCode FlushBits(uint32_t n);
  // All-or-nothing byte moves: 1 done, 0 end of data (nothing moved), -2 a
  // partial move that could not be undone, or a refill's negative code. A
  // negative n moves the other way.
  StatusCode SkipBytes(int32_t n);
  StatusCode UnreadBytes(int32_t n);
  // Takes back the position and status from a reader that read on from here (the slice reader):
  // `bytes` whole bytes on (none when not positive), `bitOffset` (0..7) bits into the next byte,
  // and that reader's status word.
  void ResumeAfter(int64_t bytes, uint8_t bitOffset, StatusCode readerStatus);

  // Helpers of the read operations (bit_buf_inl.h, bit_buf.cpp).
  int32_t AheadCount() const;   // held bytes not yet reached by readPos
  int32_t BehindCount() const;  // held bytes before readPos
  // Makes sure `k` (1..5) bytes lie ahead of readPos, refilling once if needed.
  // Returns 1, 0 at end of data, or the refill's negative code.
  int32_t EnsureAhead(int32_t k);
  int32_t RefillAhead(int32_t k);
  uint8_t ByteAhead(int32_t i) const;  // the held byte i places after readPos
  void AdvanceBytes(int32_t n);        // readPos += n (n <= bytes ahead), wrapped
  // Moves n bytes on and onto a byte boundary when 0 <= n <= the bytes ahead; false, nothing
  // moved, otherwise (the far moves of the readers over memory).
  bool MoveWithinHeld(int32_t n);
  void ApplyForward(int32_t written);
  void ApplyBackward(int32_t written);
  void MarkEnd() { MarkEndOfData(status); }
  // Reads up to `count` bytes of `file` into the ring at `index`, never past
  // the end of the ring storage; returns the bytes read.
  int32_t ReadIntoRing(MemFile* file, int32_t index, int64_t count);
  StatusCode SkipBytesSlow(int64_t n);
  // ShowBits near the end of the data: the next n bits from the bytes that remain, padded
  // with zero bits. Succeeds, leaving the status at `before`, when the n bits lie within the
  // data; otherwise the padded value comes with the end-of-data report and status.
  uint32_t ShowBitsTail(uint8_t n, StatusCode before, int32_t& report);
  StatusCode UnreadBytesSlow(int64_t n);

  std::unique_ptr<uint8_t[]> buffer;  // ring storage; null while closed
  uint32_t bufferSize;  // ring size in bytes
  int32_t capacity;     // bufferSize - 1: the most bytes the ring holds
  RingPosition ring;
  int32_t forwardChunk;
  int32_t backwardChunk;
  StatusCode status;

 protected:
  ~COBitBuf();  // not virtual: every object is destroyed through its own class
};

}  // namespace framelift

#include "bitstream/bit_buf_inl.h"
