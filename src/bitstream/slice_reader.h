// CSliceReader: the bit reader of the slice layer, a 64-bit cache over the caller's stream bytes.
//
// It takes over from the ring reader (COBitBuf) after a slice start code and hands the position back
// when the slice ends, and gives exactly the ring reader's results: the same values, the same moves
// and the same status word, also near and past the end of the data:
//   - a peek of n bits reads zero bits past the end and turns a good status (1) into end of data (0)
//     when the n bits reach past the end; other statuses stay;
//   - a Get of n bits that reach past the end returns 0, does not move, and marks the end the same way;
//   - FlushBits moves as long as the target lies in a byte at or before the end (the target position
//     may be up to 7 bits past the data, as the ring reader's byte-wise skip allows), otherwise it
//     marks the end and does not move.
// The whole stream is in memory, so the cache is refilled by one unaligned big-endian 8-byte load;
// only the last 7 bytes of the data are loaded a byte at a time. Everything is inline so that the
// block decoders keep the reader in registers.
#pragma once
#include <cstdint>
#include <cstring>

#include "bitstream/bit_core.h"
#include "status.h"

// The reads of the last bytes of the data stay out of line, so that every read inlines small; the
// code readers of the slice layer built on this reader are inlined into their loops.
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
    next_ = data + byteOffset;
    cache_ = 0;
    count_ = 0;
    status_ = status;
    Refill();
    // The byte at byteOffset is loaded when it exists; at the end of the data the position may lie
    // up to 7 bits past it, as the ring reader allows.
    cache_ <<= bitOffset;
    count_ -= static_cast<int32_t>(bitOffset);
  }

  StatusCode Status() const { return status_; }

  // The position as a byte offset from the start of the data and the bits of that byte consumed.
  uint32_t BytePosition() const { return static_cast<uint32_t>(Position() >> 3); }
  uint32_t BitPosition() const { return static_cast<uint32_t>(Position() & 7); }
  // The position in bits from the start of the data.
  int64_t Position() const { return static_cast<int64_t>(next_ - base_) * 8 - count_; }

  // --- The ring reader's bit operations, with its results (n is 1..32 unless noted).
  uint32_t ShowBits(uint32_t n) {
    Fill(n);
    if (count_ < static_cast<int32_t>(n)) MarkEnd();
    return Peek(n);
  }
  int32_t ShowFewBits(uint32_t n) { return static_cast<int32_t>(ShowBits(n)); }
  uint32_t GetBits(uint32_t n) {
    Fill(n);
    if (count_ < static_cast<int32_t>(n)) {
      MarkEnd();
      return 0;
    }
    const uint32_t value = Peek(n);
    Consume(n);
    return value;
  }
  uint8_t GetFewBits(uint32_t n) { return static_cast<uint8_t>(GetBits(n)); }
  // n is 0..32.
  StatusCode FlushBits(uint32_t n) {
    Fill(n);
    // Fewer than n bits are loaded only at the end of the data, where the target may still lie in
    // the byte just past it.
    if (count_ + 7 < static_cast<int32_t>(n)) {
      MarkEnd();
      return kEnd;
    }
    Consume(n);
    return kOk;
  }

  // --- Cheaper forms for decoders that keep the ring reader's results themselves.
  // Makes at least n (<= 56) bits available, unless the data ends first: afterwards Available() < n
  // only when every remaining bit is loaded.
  void Fill(uint32_t n) {
    if (count_ < static_cast<int32_t>(n)) Refill();
  }
  // Bits loaded and not consumed; negative when the position lies past the end of the data.
  int32_t Available() const { return count_; }
  // The next n (1..32) bits, zero past the end of the data; no status change, nothing checked.
  uint32_t Peek(uint32_t n) const { return static_cast<uint32_t>(cache_ >> (64 - n)); }
  // Peek for n 0..32, 0 for n = 0, so that a field of no bits needs no test.
  uint32_t PeekUpTo(uint32_t n) const { return static_cast<uint32_t>((cache_ >> (63 - n)) >> 1); }
  // Moves n (0..32) bits on; the caller has made sure that n <= Available() + 7.
  void Consume(uint32_t n) {
    cache_ <<= n;
    count_ -= static_cast<int32_t>(n);
  }
  // Bytes after the last one loaded into the cache.
  int64_t BytesAfterCache() const { return end_ - next_; }
  // Fill for a caller that knows at least 8 bytes follow the cache (BytesAfterCache() >= 8).
  void FillFast(uint32_t n) {
    if (count_ < static_cast<int32_t>(n)) LoadEight();
  }
  // Makes at least 56 bits available, whatever is loaded (Available() >= 0), for a caller that knows
  // at least 8 bytes follow the cache; needs no test, so that it costs no branch.
  void TopUp() { LoadEight(); }
  // Takes over the position of `copy`, a copy of this reader moved on with the cheaper forms only
  // (which change neither the status nor the data).
  void MoveTo(const CSliceReader& copy) {
    cache_ = copy.cache_;
    count_ = copy.count_;
    next_ = copy.next_;
  }
  // The ring reader's end-of-data rule: only a good status becomes 0.
  void MarkEnd() { MarkEndOfData(status_); }

 private:
  static uint64_t LoadBigEndian(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
#if defined(__GNUC__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    return __builtin_bswap64(v);
#elif defined(__GNUC__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    return v;
#else
    uint64_t r = 0;
    for (int i = 0; i < 8; ++i) r = (r << 8) | p[i];
    return r;
#endif
  }

  // Tops the cache up to at least 57 bits, or to the end of the data. Cache bits below the loaded
  // ones hold either the stream's own bits or zero, and zero once the last byte is loaded, so a peek
  // past the end reads zeros.
  void Refill() {
    if (end_ - next_ >= 8) {
      LoadEight();
      return;
    }
    RefillTail();
  }

  // count_ is 0..63 here; afterwards 56..63. The bytes at next_ continue the loaded bits, and the
  // cache bits below them are zero or the same stream bits, so OR-ing them in is exact.
  void LoadEight() {
    cache_ |= LoadBigEndian(next_) >> count_;
    next_ += (63 - count_) >> 3;
    count_ |= 56;
  }

  FRAMELIFT_SLICE_READER_COLD void RefillTail() {
    if (count_ <= 0) {
      cache_ = 0;
    } else {
      cache_ &= ~(~uint64_t{0} >> count_);
    }
    while (count_ <= 56 && next_ < end_) {
      // count_ >= -7 here: the position never lies more than 7 bits past the data.
      const int32_t shift = 56 - count_;
      if (shift < 64) cache_ |= static_cast<uint64_t>(*next_) << shift;
      ++next_;
      count_ += 8;
    }
  }

  uint64_t cache_ = 0;  // the next bits, most significant first
  int32_t count_ = 0;   // bits of cache_ that are loaded and unconsumed (negative past the end)
  StatusCode status_ = kOk;
  const uint8_t* next_ = nullptr;  // next byte to load
  const uint8_t* end_ = nullptr;   // one past the last byte of the data
  const uint8_t* base_ = nullptr;  // first byte of the data
};

}  // namespace framelift
