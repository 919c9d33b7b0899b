// CSliceReader, the bit reader of the slice layer (a 64-bit cache over the stream in memory), and
// SliceBitsView, its register copy for reads that cannot reach the end. It takes over from the ring
// reader (COBitBuf) after a slice start code; the invariant: exactly the ring reader's values, moves
// and status word, near and past the end of the data too.
#pragma once
#include <cstdint>

#include "bitstream/bit_core.h"
#include "status.h"

// Everything is inline so that the code readers keep the register in registers, but the reads of
// the last bytes of the data stay out of line, so that every read inlines small; the code readers
// of the slice layer built on this reader are inlined into their loops.
#if defined(__GNUC__)
#define FRAMELIFT_SLICE_READER_COLD __attribute__((noinline, cold))
#define FRAMELIFT_ALWAYS_INLINE inline __attribute__((always_inline))
#else
#define FRAMELIFT_SLICE_READER_COLD
#define FRAMELIFT_ALWAYS_INLINE inline
#endif

namespace framelift {

class CSliceReader {
 public:
  // Reads `size` bytes at `data`, from bit `bitOffset` (0..7) of byte `byteOffset` (<= size), with
  // the status word `status`. `data` may be null when `size` is 0.
  void Attach(const uint8_t* data, uint32_t size, uint32_t byteOffset, uint32_t bitOffset, StatusCode status) {
    base_ = data;
    end_ = data + size;
    reg_ = BitRegister{0, 0, data + byteOffset};
    status_ = status;
    Refill();
    // The byte at byteOffset is loaded when it exists; at the end of the data the position may lie
    // up to 7 bits past it, as the ring reader allows.
    reg_.cache <<= bitOffset;
    reg_.count -= static_cast<int32_t>(bitOffset);
  }

  StatusCode Status() const { return status_; }

  // The position as a byte offset from the start of the data and the bits of that byte consumed.
  uint32_t BytePosition() const { return static_cast<uint32_t>(Position() >> 3); }
  uint32_t BitPosition() const { return static_cast<uint32_t>(Position() & 7); }
  // The position in bits from the start of the data.
  int64_t Position() const { return static_cast<int64_t>(reg_.next - base_) * 8 - reg_.count; }

  // --- The ring reader's bit operations, with its results (n is 1..32 unless noted).
  // A peek of n bits reads zero bits past the end and turns a good status (1) into end of data (0)
  // when the n bits reach past the end; other statuses stay.
  uint32_t ShowBits(uint32_t n) {
    Fill(n);
    if (reg_.count < static_cast<int32_t>(n)) MarkEnd();
    return reg_.Peek(n);
  }
  int32_t ShowFewBits(uint32_t n) { return static_cast<int32_t>(ShowBits(n)); }
  // A Get of n bits that reach past the end returns 0, does not move, and marks the end the same way.
  uint32_t GetBits(uint32_t n) {
    Fill(n);
    if (reg_.count < static_cast<int32_t>(n)) {
      MarkEnd();
      return 0;
    }
    const uint32_t value = reg_.Peek(n);
    reg_.Consume(n);
    return value;
  }
  uint8_t GetFewBits(uint32_t n) { return static_cast<uint8_t>(GetBits(n)); }
  // n is 0..32. Moves as long as the target lies in a byte at or before the end (it may be up to 7
  // bits past the data, as the ring reader's byte-wise skip allows), otherwise marks the end and
  // does not move.
  StatusCode FlushBits(uint32_t n) {
    Fill(n);
    // Fewer than n bits are loaded only at the end of the data, where the target may still lie in
    // the byte just past it.
    if (reg_.count + 7 < static_cast<int32_t>(n)) {
      MarkEnd();
      return kEnd;
    }
    reg_.Consume(n);
    return kOk;
  }

  // Bytes after the last one loaded into the cache: a view (SliceBitsView) may read while at least
  // 8 of them follow its register.
  int64_t BytesAfterCache() const { return end_ - reg_.next; }
  // The register copy a view reads, and its hand-back: a copy moved on with the view's reads, which
  // change neither the status nor the data. Field by field, so that a copy kept in registers is not
  // first stored as a whole.
  const BitRegister& Register() const { return reg_; }
  void Store(const BitRegister& moved) {
    reg_.cache = moved.cache;
    reg_.count = moved.count;
    reg_.next = moved.next;
  }

 private:
  // Makes at least n (<= 56) bits available, unless the data ends first: afterwards fewer than n
  // are loaded only when every remaining bit is.
  void Fill(uint32_t n) {
    if (reg_.count < static_cast<int32_t>(n)) Refill();
  }
  void MarkEnd() { MarkEndOfData(status_); }

  // Tops the cache up to at least 57 bits, or to the end of the data: one unaligned big-endian
  // 8-byte load, and a byte at a time over the last 7 bytes of the data. Cache bits below the loaded
  // ones hold either the stream's own bits or zero, and zero once the last byte is loaded, so a peek
  // past the end reads zeros.
  void Refill() {
    if (end_ - reg_.next >= 8) {
      reg_.LoadEight();
      return;
    }
    RefillTail();
  }

  FRAMELIFT_SLICE_READER_COLD void RefillTail() {
    if (reg_.count <= 0) {
      reg_.cache = 0;
    } else {
      reg_.cache &= ~(~uint64_t{0} >> reg_.count);
    }
    while (reg_.count <= 56 && reg_.next < end_) {
      // count >= -7 here: the position never lies more than 7 bits past the data.
      const int32_t shift = 56 - reg_.count;
      if (shift < 64) reg_.cache |= static_cast<uint64_t>(*reg_.next) << shift;
      ++reg_.next;
      reg_.count += 8;
    }
  }

  BitRegister reg_{0, 0, nullptr};
  StatusCode status_ = kOk;
  const uint8_t* end_ = nullptr;   // one past the last byte of the data
  const uint8_t* base_ = nullptr;  // first byte of the data
};

// A view of the slice reader for reads that cannot reach the end of the data: the reader's register
// copy, read with no end test, stored back by Finish. The caller makes sure that the view never
// reads into the last 8 bytes after the reader's cache when it was made (a bound on the bits it
// reads, against BytesAfterCache); the view then gives exactly the slice reader's values and moves,
// and the status never changes.
class SliceBitsView {
 public:
  explicit SliceBitsView(CSliceReader& reader)
      : reader_(reader), reg_{reader.Register().cache, reader.Register().count, reader.Register().next} {}
  SliceBitsView(const SliceBitsView&) = delete;
  SliceBitsView& operator=(const SliceBitsView&) = delete;

  // The slice reader's operations, under its names, for the code readers written for both.
  uint32_t ShowBits(uint32_t n) {
    reg_.FillFast(n);
    return reg_.Peek(n);
  }
  int32_t ShowFewBits(uint32_t n) { return static_cast<int32_t>(ShowBits(n)); }
  uint32_t GetBits(uint32_t n) {
    const uint32_t value = ShowBits(n);
    reg_.Consume(n);
    return value;
  }
  uint8_t GetFewBits(uint32_t n) { return static_cast<uint8_t>(GetBits(n)); }
  void FlushBits(uint32_t n) {
    reg_.FillFast(n);
    reg_.Consume(n);
  }

  // The register's steps, for a reader that keeps count of the bits it has made available.
  void FillFast(uint32_t n) { reg_.FillFast(n); }
  // Makes at least 56 bits available, whatever is loaded, with no test.
  void TopUp() { reg_.LoadEight(); }
  uint32_t Peek(uint32_t n) const { return reg_.Peek(n); }
  uint32_t PeekUpTo(uint32_t n) const { return reg_.PeekUpTo(n); }
  void Consume(uint32_t n) { reg_.Consume(n); }

  // Moves the slice reader to where the view's reads ended.
  void Finish() { reader_.Store(reg_); }

 private:
  CSliceReader& reader_;
  BitRegister reg_;
};

}  // namespace framelift
