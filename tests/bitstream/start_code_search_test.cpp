// The start-code search must stop where a byte-by-byte search stops, with the same status, on every
// stream and ring size and wherever the data ends. The form over any reader searches the bytes the
// ring holds and must also leave the same ring state; the forms over the caller's memory move the
// reader once, so they are held to the same position, status and results of the reads after.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "bitstream/start_code_search.h"
#include "reader_fixture.h"
#include "support/xorshift.h"

namespace {

using framelift::COBitBuf;
using framelift_test::FileReader;
using framelift_test::OpenStream;
using framelift_test::SegmentReader;

// next_start_code one byte at a time: the search as it read before the held bytes were searched
// directly.
void ByteByByteSearch(COBitBuf& in) {
  if (!in.IsByteAligned()) in.GetByte();
  while (in.Status() == framelift::kOk) {
    const int32_t word = in.PeekWord();
    if (in.Status() != framelift::kOk) return;
    if (word != 0) {
      in.SkipBytes(1);
      continue;
    }
    in.SkipBytes(2);
    const uint8_t next = in.PeekByte();
    if (in.Status() != framelift::kOk) return;
    if (next == 1) {
      in.UnreadBytes(2);
      return;
    }
    in.UnreadBytes(1);
  }
}

using framelift_test::Next;

void ExpectSameState(COBitBuf& a, COBitBuf& b, int trial, int step) {
  ASSERT_EQ(a.Status(), b.Status()) << "trial " << trial << " step " << step;
  ASSERT_EQ(a.ring.readPos, b.ring.readPos) << "trial " << trial << " step " << step;
  ASSERT_EQ(a.ring.bitOffset, b.ring.bitOffset) << "trial " << trial << " step " << step;
  ASSERT_EQ(a.ring.backLimit, b.ring.backLimit) << "trial " << trial << " step " << step;
  ASSERT_EQ(a.ring.fillLimit, b.ring.fillLimit) << "trial " << trial << " step " << step;
  ASSERT_EQ(a.ring.validCount, b.ring.validCount) << "trial " << trial << " step " << step;
}

template <typename Reader>
void CompareSearches() {
  uint32_t state = 0x6A09E667u;
  int found = 0;
  for (int trial = 0; trial < 1500; ++trial) {
    // Zero-heavy bytes with some 01s: prefixes, 00 00 xx near misses, long zero runs, prefixes
    // across the ring's wrap and at the very end of the data.
    std::vector<uint8_t> bytes(1 + Next(state) % 700);
    const uint32_t zeros = Next(state) % 4;
    for (auto& b : bytes) {
      const uint32_t r = Next(state) % 16;
      b = r < 4 + 3 * zeros ? 0 : (r < 14 ? 1 : static_cast<uint8_t>(Next(state)));
    }
    const uint32_t ringSize = 8u + Next(state) % 300;
    OpenStream<Reader> fast(bytes, ringSize);
    OpenStream<Reader> slow(bytes, ringSize);
    ASSERT_EQ(fast.openStatus, slow.openStatus);
    if (fast.openStatus != framelift::kOk) continue;
    for (int step = 0; step < 2000; ++step) {
      // Sometimes start inside a byte, as the slice layer does.
      const uint8_t bits = static_cast<uint8_t>(Next(state) % 3 == 0 ? 1 + Next(state) % 7 : 0);
      if (bits != 0) {
        fast.bits().FlushBits(bits);
        slow.bits().FlushBits(bits);
      }
      framelift::NextStartCode(fast.bits());
      ByteByByteSearch(slow.bits());
      ExpectSameState(fast.bits(), slow.bits(), trial, step);
      if (fast.bits().Status() != framelift::kOk) break;
      ++found;
      const uint32_t skip = 1 + Next(state) % 4;  // past the prefix, or onto its 01
      const auto a = fast.bits().SkipBytes(static_cast<int32_t>(skip));
      const auto b = slow.bits().SkipBytes(static_cast<int32_t>(skip));
      ASSERT_EQ(a, b);
      ExpectSameState(fast.bits(), slow.bits(), trial, step);
      if (a != framelift::kOk) break;
    }
  }
  EXPECT_GT(found, 10000);
}

TEST(StartCodeSearch, HeldBytesSearchStopsWhereByteStepsStop) {
  CompareSearches<FileReader>();
  CompareSearches<SegmentReader>();
}

// --- The search over the caller's memory (the CStreamBuf and COBitFileBuf forms).

namespace memory_search {

using framelift::COBitFileBuf;
using framelift::CStreamBuf;
using framelift::StreamSegment;

int64_t FilePosition(CStreamBuf& in) {
  StreamSegment segment{};
  const int32_t offset = in.TellSegment(&segment);
  return static_cast<int64_t>(segment.offset) + offset;
}
int64_t FilePosition(COBitFileBuf& in) { return in.Tell(); }

// `size` bytes of `fill` with `runs` written over them at their offsets.
std::vector<uint8_t> Bytes(size_t size, uint8_t fill, std::vector<std::pair<size_t, std::vector<uint8_t>>> runs = {}) {
  std::vector<uint8_t> bytes(size, fill);
  for (const auto& run : runs) {
    for (size_t i = 0; i < run.second.size(); ++i) bytes[run.first + i] = run.second[i];
  }
  return bytes;
}

struct Case {
  const char* name;
  std::vector<uint8_t> bytes;
  uint8_t skipBits;  // bits read before the search
  int64_t position;  // file offset of the read position afterwards
  int32_t status;    // reader status afterwards
};

std::vector<Case> Cases() {
  const std::vector<uint8_t> sc{0x00, 0x00, 0x01, 0xB3};
  return {
      {"empty", {}, 0, 0, framelift::kEnd},
      {"one zero", {0x00}, 0, 0, framelift::kEnd},
      {"two zeros: the loop steps past them", {0x00, 0x00}, 0, 2, framelift::kEnd},
      {"three zeros", {0x00, 0x00, 0x00}, 0, 3, framelift::kEnd},
      {"00 01", {0x00, 0x01}, 0, 1, framelift::kEnd},
      {"prefix only", {0x00, 0x00, 0x01}, 0, 0, framelift::kOk},
      {"prefix after a byte", {0xAA, 0x00, 0x00, 0x01}, 0, 1, framelift::kOk},
      {"00 00 00 01", {0x00, 0x00, 0x00, 0x01, 0xB3}, 0, 1, framelift::kOk},
      {"stuffing", {0x00, 0x00, 0x00, 0x00, 0x00, 0x01}, 0, 3, framelift::kOk},
      {"near misses", {0xFF, 0x00, 0x00, 0x02, 0x00, 0x00, 0x01, 0x00}, 0, 4, framelift::kOk},
      {"01s without zeros", {0x01, 0x00, 0x01, 0x00, 0x00, 0x01, 0x00}, 0, 3, framelift::kOk},
      {"00 00 at the end", {0xAA, 0xBB, 0x00, 0x00}, 0, 4, framelift::kEnd},
      {"00 at the end", {0xAA, 0xBB, 0xCC, 0x00}, 0, 3, framelift::kEnd},
      {"00 00 02 at the end", {0xAA, 0x00, 0x00, 0x02}, 0, 3, framelift::kEnd},
      {"a partly read byte is finished first", {0x00, 0x00, 0x01, 0xB3, 0x00, 0x00, 0x01, 0xB5}, 3, 4,
       framelift::kOk},
      {"a partly read last byte", {0xAB}, 3, 1, framelift::kEnd},
      {"partly read, 00 00 follow", {0xAB, 0x00, 0x00}, 5, 3, framelift::kEnd},
      // Prefixes around what were the ring's refill boundaries (2048-byte ring: chunks of 1024,
      // 2047 bytes held) and at the very end.
      {"prefix at 1022", Bytes(5000, 0xFF, {{1022, sc}}), 0, 1022, framelift::kOk},
      {"prefix at 1023", Bytes(5000, 0xFF, {{1023, sc}}), 0, 1023, framelift::kOk},
      {"prefix at 2045", Bytes(5000, 0xFF, {{2045, sc}}), 0, 2045, framelift::kOk},
      {"prefix at 2046", Bytes(5000, 0xFF, {{2046, sc}}), 0, 2046, framelift::kOk},
      {"prefix at 2047", Bytes(5000, 0xFF, {{2047, sc}}), 0, 2047, framelift::kOk},
      {"prefix at 3070", Bytes(5000, 0xFF, {{3070, sc}}), 0, 3070, framelift::kOk},
      {"prefix at 4095", Bytes(5000, 0xFF, {{4095, sc}}), 0, 4095, framelift::kOk},
      {"prefix ending the data", Bytes(5000, 0xFF, {{4997, {0x00, 0x00, 0x01}}}), 0, 4997, framelift::kOk},
      {"prefix cut by the end", Bytes(5000, 0xFF, {{4998, {0x00, 0x00}}}), 0, 5000, framelift::kEnd},
      {"one zero ending far data", Bytes(5000, 0xFF, {{4999, {0x00}}}), 0, 4999, framelift::kEnd},
      {"no zero in far data", Bytes(5000, 0xFF), 0, 4999, framelift::kEnd},
      {"long zero run then 01", Bytes(3001, 0x00, {{3000, {0x01}}}), 0, 2998, framelift::kOk},
      {"long zero run to the end", Bytes(3000, 0x00), 0, 3000, framelift::kEnd},
      {"00 00 xx across a boundary", Bytes(3000, 0xFF, {{1023, {0x00, 0x00, 0x02, 0x00, 0x00, 0x01}}}), 0, 1026,
       framelift::kOk},
  };
}

template <typename Reader>
void CheckCases(uint32_t ringSize) {
  for (const Case& c : Cases()) {
    OpenStream<Reader> fast(c.bytes, ringSize);
    OpenStream<Reader> slow(c.bytes, ringSize);
    ASSERT_EQ(fast.openStatus, framelift::kOk) << c.name;
    auto& in = fast.reader.reader;
    auto& ref = slow.reader.reader;
    if (c.skipBits != 0) {
      in.FlushBits(c.skipBits);
      ref.FlushBits(c.skipBits);
    }
    framelift::NextStartCode(in);
    ByteByByteSearch(ref);
    EXPECT_EQ(FilePosition(ref), c.position) << c.name << " (byte loop), ring " << ringSize;
    EXPECT_EQ(ref.Status(), c.status) << c.name << " (byte loop), ring " << ringSize;
    EXPECT_EQ(FilePosition(in), c.position) << c.name << ", ring " << ringSize;
    EXPECT_EQ(in.Status(), c.status) << c.name << ", ring " << ringSize;
    EXPECT_EQ(in.BitPosition(), ref.BitPosition()) << c.name << ", ring " << ringSize;
    // Searching again from where a search ended: at a prefix it stays, at the end nothing moves.
    framelift::NextStartCode(in);
    EXPECT_EQ(FilePosition(in), c.position) << c.name << ", again, ring " << ringSize;
    EXPECT_EQ(in.Status(), c.status) << c.name << ", again, ring " << ringSize;
    if (c.status == framelift::kOk) {
      // The prefix is read as it lies, and the bytes before it can be stepped back over.
      EXPECT_EQ(in.ShowBits(24), 1u) << c.name;
      const int32_t back = static_cast<int32_t>(c.position < 3 ? c.position : 3);
      EXPECT_EQ(in.UnreadBytes(back), framelift::kOk) << c.name;
      EXPECT_EQ(FilePosition(in), c.position - back) << c.name;
    }
  }
}

TEST(StartCodeMemorySearch, StopsWhereTheByteLoopStops) {
  for (uint32_t ringSize : {11u, 64u, 2048u}) {
    CheckCases<SegmentReader>(ringSize);
    CheckCases<FileReader>(ringSize);
  }
}

TEST(StartCodeMemorySearch, ASearchAfterTheEndMovesNothing) {
  OpenStream<SegmentReader> s(Bytes(4000, 0xFF), 2048);
  CStreamBuf& in = s.reader.reader;
  framelift::NextStartCode(in);
  ASSERT_EQ(in.Status(), framelift::kEnd);
  ASSERT_EQ(FilePosition(in), 3999);
  // A stale status stops the search before it reads anything, as the byte loop's does.
  in.UnreadBytes(3000);
  in.status = framelift::kEnd;
  framelift::NextStartCode(in);
  EXPECT_EQ(FilePosition(in), 999);
  EXPECT_EQ(in.Status(), framelift::kEnd);
}

// Random streams with sparse zeros and ones; after every search, the same reads on both readers
// (the start code, steps back near and far, skips) give the same values, positions and statuses.
template <typename Reader>
void CompareWithByteLoop(uint32_t seed) {
  uint32_t state = seed;
  int found = 0;
  for (int trial = 0; trial < 1000; ++trial) {
    std::vector<uint8_t> bytes(Next(state) % 6000);
    const uint32_t density = 1 + Next(state) % 40;  // zeros and ones per 256 bytes
    for (auto& b : bytes) {
      const uint32_t r = Next(state) % 256;
      b = r < density ? 0 : (r < density + density / 2 ? 1 : static_cast<uint8_t>(Next(state) | 2));
    }
    if (Next(state) % 4 == 0 && bytes.size() > 2) {
      bytes[bytes.size() - 1] = 0;  // data ending in a cut prefix
      bytes[bytes.size() - 2] = 0;
    }
    const uint32_t ringSizes[] = {11, 12, 100, 2048};
    const uint32_t ringSize = ringSizes[Next(state) % 4];
    OpenStream<Reader> fast(bytes, ringSize);
    OpenStream<Reader> slow(bytes, ringSize);
    ASSERT_EQ(fast.openStatus, framelift::kOk);
    auto& in = fast.reader.reader;
    auto& ref = slow.reader.reader;
    for (int step = 0; step < 400; ++step) {
      const uint8_t bits = static_cast<uint8_t>(Next(state) % 3 == 0 ? 1 + Next(state) % 7 : 0);
      if (bits != 0) {
        ASSERT_EQ(in.FlushBits(bits), ref.FlushBits(bits));
      }
      framelift::NextStartCode(in);
      ByteByByteSearch(ref);
      ASSERT_EQ(FilePosition(in), FilePosition(ref)) << "trial " << trial << " step " << step;
      ASSERT_EQ(in.Status(), ref.Status()) << "trial " << trial << " step " << step;
      ASSERT_EQ(in.BitPosition(), ref.BitPosition()) << "trial " << trial << " step " << step;
      if (in.Status() == framelift::kOk) ++found;
      // What the callers do next: read the code, step back over bytes, skip on.
      switch (Next(state) % 4) {
        case 0:
          ASSERT_EQ(in.GetDword(), ref.GetDword());
          break;
        case 1: {
          const int32_t back = static_cast<int32_t>(1 + Next(state) % (Next(state) % 2 == 0 ? 4 : 3000));
          ASSERT_EQ(in.UnreadBytes(back), ref.UnreadBytes(back));
          ASSERT_EQ(in.PeekWord(), ref.PeekWord());
          break;
        }
        case 2: {
          const int32_t skip = static_cast<int32_t>(1 + Next(state) % 5);
          ASSERT_EQ(in.SkipBytes(skip), ref.SkipBytes(skip));
          break;
        }
        default:
          ASSERT_EQ(in.GetBits(24), ref.GetBits(24));
          break;
      }
      ASSERT_EQ(FilePosition(in), FilePosition(ref)) << "trial " << trial << " step " << step;
      ASSERT_EQ(in.Status(), ref.Status()) << "trial " << trial << " step " << step;
      if (in.Status() != framelift::kOk) {
        if (Next(state) % 2 == 0) break;
        in.ResetStatus();
        ref.ResetStatus();
      }
    }
  }
  EXPECT_GT(found, 1000);
}

TEST(StartCodeMemorySearch, RandomStreamsMatchTheByteLoop) {
  CompareWithByteLoop<SegmentReader>(0x243F6A88u);
  CompareWithByteLoop<FileReader>(0x85A308D3u);
}

}  // namespace memory_search

}  // namespace
