// CStreamBuf: plain open, segment positions (TellSegment/SeekSegment) and open failures.
#include "bitstream/stream_buf.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "bitstream/reader_fixture.h"

namespace framelift {
namespace {

using framelift_test::OpenStream;
using framelift_test::PatternBytes;
using framelift_test::SegmentReader;

using SegmentStream = OpenStream<SegmentReader>;

TEST(StreamBuf, PlainOpenListsOneSegment) {
  // An empty stream, one shorter than the ring and one longer than it.
  for (size_t size : {size_t{0}, size_t{700}, size_t{9000}}) {
    SegmentStream s(PatternBytes(size), 2048);
    CStreamBuf& in = s.reader.reader;
    ASSERT_EQ(s.openStatus, kOk);
    EXPECT_FALSE(in.IsPacketised());
    EXPECT_EQ(in.segments.used, 1);
    // Starts at -1 so that a field TellSegment failed to write would show.
    StreamSegment seg{-1, -1, -1};
    EXPECT_EQ(in.TellSegment(&seg), 0);
    EXPECT_EQ(seg.status, 0);
    EXPECT_EQ(seg.offset, 0);
    EXPECT_EQ(seg.length, static_cast<int32_t>(size));
    // A 2048-byte ring holds at most 2047 bytes: the held count is a difference of two positions
    // modulo the ring size, so 2048 would look like 0.
    EXPECT_EQ(in.ring.validCount, static_cast<int32_t>(size < 2047 ? size : 2047));
  }
}

TEST(StreamBuf, ReadingPastTheEndReportsEndOfData) {
  SegmentStream s(PatternBytes(3000), 2048);
  CStreamBuf& in = s.reader.reader;
  // 3000 bytes are exactly 750 dwords, more than one ring load, so refills happen on the way and
  // the last read ends on the final byte. Reaching the end leaves the status at kOk; only the next
  // read sets kEnd.
  for (size_t i = 0; i < 3000; i += 4) {
    ASSERT_EQ(in.GetDword(), (uint32_t(s.bytes[i]) << 24) | (s.bytes[i + 1] << 16) | (s.bytes[i + 2] << 8) |
                                 s.bytes[i + 3])
        << i;
  }
  EXPECT_EQ(in.Status(), kOk);
  EXPECT_EQ(in.GetByte(), 0);
  EXPECT_EQ(in.Status(), kEnd);
  EXPECT_EQ(in.segments.used, 1);
}

TEST(StreamBuf, TellSegmentCountsBytesNotBits) {
  SegmentStream s(PatternBytes(100), 2048);
  CStreamBuf& in = s.reader.reader;
  StreamSegment seg;
  in.GetDword();
  EXPECT_EQ(in.TellSegment(&seg), 4);
  // Seven bits stay inside byte 4. Two more make nine, which is byte 5, bit 1, so the told offset
  // moves on by one.
  in.GetBits(7);
  EXPECT_EQ(in.TellSegment(&seg), 4);
  in.GetBits(2);
  EXPECT_EQ(in.TellSegment(&seg), 5);
}

TEST(StreamBuf, SeekSegmentChecksItsArguments) {
  SegmentStream s(PatternBytes(500), 2048);
  CStreamBuf& in = s.reader.reader;
  StreamSegment seg;
  in.TellSegment(&seg);
  EXPECT_EQ(in.SeekSegment(seg, 500), 0);  // the end: nothing loaded
  EXPECT_EQ(in.GetByte(), 0);
  EXPECT_EQ(in.Status(), kEnd);
  // The segment is 500 bytes long, so 500 is the last offset accepted and 501 the first refused.
  EXPECT_EQ(in.SeekSegment(seg, 501), kInvalid);
  EXPECT_EQ(in.SeekSegment(seg, -1), kInvalid);
  // A nonzero status in the record is enough for a refusal, even at offset 0.
  StreamSegment unrecorded = seg;
  unrecorded.status = kNotFound;
  EXPECT_EQ(in.SeekSegment(unrecorded, 0), kInvalid);

  // The status is the caller's business: it stays 0 until ResetStatus.
  EXPECT_EQ(in.SeekSegment(seg, 10), 490);
  EXPECT_EQ(in.Status(), kEnd);
  in.ResetStatus();
  EXPECT_EQ(in.GetByte(), s.bytes[10]);
}

// Positions told anywhere come back exactly, after any reading in between,
// over several ring sizes.
TEST(StreamBuf, TellAndSeekRoundTrips) {
  // From the smallest ring these tests open, where nearly every move refills, to one that holds a
  // third of the stream.
  for (uint32_t ringSize : {11u, 64u, 2048u}) {
    SCOPED_TRACE(ringSize);
    SegmentStream s(PatternBytes(6000), ringSize);
    CStreamBuf& in = s.reader.reader;
    std::mt19937 rng(ringSize);
    for (int round = 0; round < 300; ++round) {
      // At most 5999, so that a byte is left to peek at after the seek.
      const int32_t target = std::uniform_int_distribution<int32_t>(0, 5999)(rng);
      StreamSegment here;
      const int32_t now = in.TellSegment(&here);
      // The only segment starts at file offset 0, so told offsets are stream positions and their
      // difference is the distance to move.
      ASSERT_EQ(target >= now ? in.SkipBytes(target - now) : in.UnreadBytes(now - target), kOk);
      // Stops at bit 3 of the target byte. The told offset drops those bits, so the seek must come
      // back to bit 0.
      in.FlushBits(3);
      StreamSegment seg;
      const int32_t offset = in.TellSegment(&seg);
      ASSERT_EQ(offset, target);
      // Wander: short and long moves, a far skip that reloads the ring.
      in.SkipBytes(std::uniform_int_distribution<int32_t>(0, 3000)(rng));
      in.UnreadBytes(std::uniform_int_distribution<int32_t>(0, 100)(rng));
      in.GetBits(13);
      // The byte count returned varies with the target, so only failure is ruled out.
      ASSERT_GE(in.SeekSegment(seg, offset), 0);
      EXPECT_EQ(in.BitPosition(), 0);
      ASSERT_EQ(in.PeekByte(), s.bytes[target]) << target;
      in.ResetStatus();
    }
  }
}

// Each refused Open must leave the object closed, with no file or buffer kept, because the same
// object is opened again afterwards.
TEST(StreamBuf, OpenFailures) {
  std::vector<uint8_t> bytes = PatternBytes(64);
  MemFile file{bytes.data(), 64, 64};
  CStreamBuf in;
  EXPECT_EQ(in.Open(nullptr, 64, 0, 2048), kInvalid);
  EXPECT_EQ(in.Open(&file, 64, 1, 2048), kUnsupported);  // no packet locator exists
  EXPECT_EQ(in.buffer, nullptr);
  EXPECT_EQ(in.memFile, nullptr);

  ASSERT_EQ(in.Open(&file, 64, 0, 2048), kOk);
  EXPECT_EQ(in.Open(&file, 64, 0, 2048), kInvalid);  // already open: refused and closed
  EXPECT_EQ(in.buffer, nullptr);
  EXPECT_EQ(in.memFile, nullptr);
  ASSERT_EQ(in.Open(&file, 64, 0, 2048), kOk);  // closed objects open again
  EXPECT_EQ(in.segments.used, 1);
  EXPECT_EQ(in.GetByte(), bytes[0]);
  in.Close();

  // A ring of 10 bytes is too small; 11 is accepted elsewhere in these tests.
  EXPECT_EQ(in.Open(&file, 64, 0, 10), kInvalid);
  EXPECT_EQ(in.memFile, nullptr);
  EXPECT_EQ(in.Open(&file, -1, 0, 2048), kShortRead);  // a length of 2^31 or more
  EXPECT_EQ(in.memFile, nullptr);

  // Open passes the list's own status on to the caller.
  in.segments.status = kNoMemory;  // as when the pool could not be allocated
  EXPECT_EQ(in.Open(&file, 64, 0, 2048), kNoMemory);
  in.segments.status = kOk;
}

// The record itself is valid, so the seek is refused because nothing is open. Reads give 0 with
// kEnd, and a step back fails the same way.
TEST(StreamBuf, ClosedReaderIsInert) {
  CStreamBuf in;
  StreamSegment seg{0, 0, 10};
  EXPECT_EQ(in.SeekSegment(seg, 0), kInvalid);
  EXPECT_EQ(in.GetDword(), 0u);
  EXPECT_EQ(in.Status(), kEnd);
  EXPECT_EQ(in.UnreadBytes(5), kEnd);
}

}  // namespace
}  // namespace framelift
