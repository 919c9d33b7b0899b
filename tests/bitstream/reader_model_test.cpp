// Both readers against a plain reference reader: random reads, skips and steps back
// over many stream and ring sizes, crossing every refill in both directions.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "bitstream/reader_fixture.h"

namespace framelift {
namespace {

using framelift_test::FileReader;
using framelift_test::OpenStream;
using framelift_test::PatternBytes;
using framelift_test::SegmentReader;

// The reading rules restated over a plain byte vector: a byte-group read needs the
// whole group, a bit-field read only its bits, and every move is all or nothing.
class ReferenceReader {
 public:
  explicit ReferenceReader(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}

  int64_t Ahead() const { return static_cast<int64_t>(bytes_.size()) - bytePos_; }
  int32_t status = 1;
  int64_t bytePos_ = 0;
  uint32_t bitOffset_ = 0;

  void End() {
    if (status == 1) status = 0;
  }
  static int GroupFor(uint32_t width) { return width <= 8 ? 1 : width <= 16 ? 2 : width <= 32 ? 4 : 5; }

  // Returns false at end of data (no move). Bits are assembled from the bytes that remain,
  // padded with zeros: a read fails only when the bits themselves lie past the end, and then
  // ShowBits still yields the padded value while GetBits yields 0.
  bool Bits(uint32_t n, bool move, uint32_t& value) {
    const uint32_t width = n + bitOffset_;
    uint64_t acc = 0;
    for (int i = 0; i < 5; ++i) {
      const int64_t at = bytePos_ + i;
      acc = (acc << 8) | (at < static_cast<int64_t>(bytes_.size()) ? bytes_[at] : 0);
    }
    value = static_cast<uint32_t>((acc >> (40 - width)) & ((n == 32) ? 0xFFFFFFFFu : ((1u << n) - 1)));
    if (Ahead() * 8 < width) {
      End();
      if (move) value = 0;
      return false;
    }
    if (move) {
      bytePos_ += width / 8;
      bitOffset_ = width % 8;
    }
    return true;
  }
  bool Group(int count, bool move, uint32_t& value) {
    if (Ahead() < count) {
      End();
      value = 0;
      return false;
    }
    value = 0;
    for (int i = 0; i < count; ++i) value = (value << 8) | bytes_[bytePos_ + i];
    if (move) {
      bytePos_ += count;
      bitOffset_ = 0;
    }
    return true;
  }
  int32_t MoveBytes(int64_t delta) {
    const int64_t target = bytePos_ + delta;
    if (target < 0 || target > static_cast<int64_t>(bytes_.size())) {
      End();
      return 0;
    }
    bytePos_ = target;
    bitOffset_ = 0;
    return 1;
  }
  int32_t Flush(uint32_t n) {
    const uint32_t t = bitOffset_ + n;
    if (t < 8) {
      bitOffset_ = t;
      return 1;
    }
    const int32_t r = MoveBytes(t / 8);
    if (r == 1) bitOffset_ = t % 8;
    return r;
  }

 private:
  const std::vector<uint8_t>& bytes_;
};

template <typename Reader>
void RunRandomOperations(size_t streamSize, uint32_t ringSize, uint32_t seed) {
  OpenStream<Reader> stream(PatternBytes(streamSize), ringSize);
  ASSERT_EQ(stream.openStatus, kOk);
  COBitBuf& in = stream.bits();
  ReferenceReader ref(stream.bytes);
  std::mt19937 rng(seed);
  const int32_t ring = static_cast<int32_t>(ringSize);
  auto pick = [&](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); };

  for (int step = 0; step < 3000; ++step) {
    const int op = pick(0, 11);
    uint32_t expected = 0;
    SCOPED_TRACE(testing::Message() << "step " << step << " op " << op << " at byte " << ref.bytePos_
                                    << " bit " << ref.bitOffset_);
    switch (op) {
      case 0: {
        const uint8_t n = static_cast<uint8_t>(pick(1, 32));
        ref.Bits(n, true, expected);
        ASSERT_EQ(in.GetBits(n), expected) << "GetBits " << int(n);
        break;
      }
      case 1: {
        const uint8_t n = static_cast<uint8_t>(pick(1, 32));
        ref.Bits(n, false, expected);
        ASSERT_EQ(in.ShowBits(n), expected) << "ShowBits " << int(n);
        break;
      }
      case 2: {
        const uint8_t n = static_cast<uint8_t>(pick(1, 8));
        ref.Bits(n, true, expected);
        ASSERT_EQ(in.GetFewBits(n), expected) << "GetFewBits " << int(n);
        break;
      }
      case 3: {
        const uint8_t n = static_cast<uint8_t>(pick(1, 8));
        ref.Bits(n, false, expected);
        ASSERT_EQ(static_cast<uint32_t>(in.ShowFewBits(n)), expected) << "ShowFewBits " << int(n);
        break;
      }
      case 4:
        ref.Group(1, true, expected);
        ASSERT_EQ(in.GetByte(), expected);
        break;
      case 5:
        ref.Group(2, false, expected);
        ASSERT_EQ(static_cast<uint32_t>(in.PeekWord()), expected);
        break;
      case 6:
        ref.Group(4, true, expected);
        ASSERT_EQ(in.GetDword(), expected);
        break;
      case 7:
        ref.Group(2, true, expected);
        ASSERT_EQ(in.GetWord(), expected);
        break;
      case 8: {
        const uint32_t n = static_cast<uint32_t>(pick(0, 40));
        ASSERT_EQ(in.FlushBits(n), ref.Flush(n)) << "FlushBits " << n;
        break;
      }
      case 9: {
        // Short skips (inside a chunk) and far ones (a reload).
        const int32_t n = pick(0, 3) == 0 ? pick(0, 3 * ring) : pick(0, ring / 2 + 3);
        ASSERT_EQ(in.SkipBytes(n), ref.MoveBytes(n)) << "SkipBytes " << n;
        break;
      }
      case 10:
      case 11: {
        const int32_t n = pick(0, 3) == 0 ? pick(0, 3 * ring) : pick(0, ring / 2 + 3);
        ASSERT_EQ(in.UnreadBytes(n), ref.MoveBytes(-static_cast<int64_t>(n))) << "UnreadBytes " << n;
        break;
      }
    }
    ASSERT_EQ(in.Status(), ref.status);
    ASSERT_EQ(in.BitPosition(), ref.bitOffset_);
    if (ref.status != 1 && pick(0, 1) == 0) {
      in.ResetStatus();
      ref.status = 1;
    }
    // Ring invariants hold after every operation.
    const int32_t held = (in.ring.fillLimit - in.ring.backLimit + ring) % ring;
    ASSERT_EQ(held, in.ring.validCount);
    ASSERT_LE(in.ring.validCount, in.capacity);
    ASSERT_LE((in.ring.readPos - in.ring.backLimit + ring) % ring, in.ring.validCount);
  }
}

template <typename Reader>
class ReaderModelTest : public testing::Test {};
using ReaderKinds = testing::Types<FileReader, SegmentReader>;
TYPED_TEST_SUITE(ReaderModelTest, ReaderKinds);

TYPED_TEST(ReaderModelTest, MatchesReferenceOverStreamAndRingSizes) {
  const size_t streamSizes[] = {0, 1, 3, 5, 10, 11, 13, 47, 300, 1500, 6000};
  const uint32_t ringSizes[] = {11, 12, 13, 16, 31, 64, 257, 2048};
  uint32_t seed = 1;
  for (size_t streamSize : streamSizes) {
    for (uint32_t ringSize : ringSizes) {
      SCOPED_TRACE(testing::Message() << "stream " << streamSize << " ring " << ringSize);
      RunRandomOperations<TypeParam>(streamSize, ringSize, seed++);
      if (testing::Test::HasFatalFailure()) return;
    }
  }
}

// A byte-by-byte walk to the end and back with the smallest ring: every
// forward and backward refill fires, and the bytes always come back the same.
TYPED_TEST(ReaderModelTest, WalkToEndAndBackByteByByte) {
  OpenStream<TypeParam> stream(PatternBytes(500), 11);
  ASSERT_EQ(stream.openStatus, kOk);
  COBitBuf& in = stream.bits();
  for (size_t i = 0; i < stream.bytes.size(); ++i) ASSERT_EQ(in.GetByte(), stream.bytes[i]) << i;
  EXPECT_EQ(in.Status(), kOk);
  in.GetByte();
  EXPECT_EQ(in.Status(), kEnd);
  in.ResetStatus();
  for (size_t i = stream.bytes.size(); i-- > 0;) {
    ASSERT_EQ(in.UnreadBytes(1), kOk) << i;
    ASSERT_EQ(in.PeekByte(), stream.bytes[i]) << i;
  }
  EXPECT_EQ(in.UnreadBytes(1), kEnd);
  EXPECT_EQ(in.Status(), kEnd);
  EXPECT_EQ(in.PeekByte(), stream.bytes[0]);
}

}  // namespace
}  // namespace framelift
