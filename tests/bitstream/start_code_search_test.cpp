// The start-code search reads the bytes the ring holds in one pass and falls back to byte steps
// near the end of what it holds. It must stop where a byte-by-byte search stops, with the same
// status and ring state, on every stream and ring size and wherever the data ends.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "bitstream/start_code_search.h"
#include "reader_fixture.h"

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

uint32_t Next(uint32_t& state) {
  state ^= state << 13;
  state ^= state >> 17;
  state ^= state << 5;
  return state;
}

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

}  // namespace
