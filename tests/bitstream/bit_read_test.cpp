// COBitBuf read operations at the edges: byte groups, widths, end of data, sticky status.
#include <gtest/gtest.h>

#include <vector>

#include "bitstream/reader_fixture.h"
#include "support/bit_writer.h"

namespace framelift {
namespace {

using framelift_test::BitWriter;
using framelift_test::FileReader;
using framelift_test::OpenStream;
using framelift_test::PatternBytes;

using FileStream = OpenStream<FileReader>;

// A file reader whose refills can be made to fail, as a damaged source would.
class FaultyFileBuf : public COBitFileBuf {
 public:
  int32_t FillForward(int32_t ringIndex, int32_t count) override {
    return forwardError != 0 ? forwardError : COBitFileBuf::FillForward(ringIndex, count);
  }
  int32_t FillBackward(int32_t ringIndex, int32_t count) override {
    return backwardBlocked ? 0 : COBitFileBuf::FillBackward(ringIndex, count);
  }
  int32_t forwardError = 0;
  bool backwardBlocked = false;
};

struct FaultyReader {
  FaultyFileBuf reader;
  StatusCode Open(MemFile* file, uint32_t ringSize) { return reader.Open(file, file->size, ringSize); }
  COBitBuf& bits() { return reader; }
};

TEST(BitRead, BitFieldsMostSignificantFirst) {
  BitWriter w;
  w.Bits(0x5, 3).Bits(0x1234, 16).Bits(0x3FFFFFF, 26).Bits(0xABCDEF01, 32).Bits(0, 3);
  FileStream s(w.bytes(), 2048);
  COBitBuf& in = s.bits();
  EXPECT_EQ(in.GetBits(3), 0x5u);
  EXPECT_EQ(in.BitPosition(), 3);
  EXPECT_EQ(in.ShowFewBits(8), 0x12);
  EXPECT_EQ(in.GetBits(16), 0x1234u);
  EXPECT_EQ(in.GetBits(26), 0x3FFFFFFu);
  EXPECT_FALSE(in.IsByteAligned());
  EXPECT_EQ(in.ShowBits(32), 0xABCDEF01u);  // five-byte group at bitOffset 5
  EXPECT_EQ(in.GetFewBits(8), 0xAB);
  EXPECT_EQ(in.GetBits(24), 0xCDEF01u);
  EXPECT_EQ(in.Status(), kOk);
}

TEST(BitRead, ByteGroupsIgnoreBitOffsetAndAlign) {
  const std::vector<uint8_t> bytes = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0};
  FileStream s(bytes, 2048);
  COBitBuf& in = s.bits();
  in.FlushBits(5);
  EXPECT_EQ(in.PeekByte(), 0x12);
  EXPECT_EQ(in.GetByte(), 0x12);  // the whole current byte
  EXPECT_TRUE(in.IsByteAligned());
  in.FlushBits(1);
  EXPECT_EQ(in.PeekWord(), 0x3456);
  EXPECT_EQ(in.PeekDword(), 0x3456789Au);
  EXPECT_EQ(in.GetWord(), 0x3456);
  EXPECT_EQ(in.BitPosition(), 0);
  EXPECT_EQ(in.GetDword(), 0x789ABCDEu);
  in.FlushBits(3);
  EXPECT_EQ(in.SkipBytes(0), kOk);  // back to the start of the current byte
  EXPECT_EQ(in.BitPosition(), 0);
  EXPECT_EQ(in.PeekByte(), 0xF0);
}

TEST(BitRead, ShortTailReadsOnlyTheBitsThatRemain) {
  FileStream s({0xA1, 0xB2, 0xC3}, 2048);
  COBitBuf& in = s.bits();
  EXPECT_EQ(in.PeekDword(), 0u);
  EXPECT_EQ(in.Status(), kEnd);
  in.ResetStatus();
  // A bit field near the end needs only its own bits, not the whole byte group: the last
  // variable-length code of a stream that ends without a start code must still decode.
  EXPECT_EQ(in.ShowBits(24), 0xA1B2C3u);
  EXPECT_EQ(in.Status(), kOk);
  EXPECT_EQ(in.ShowBits(28), 0xA1B2C30u);  // past the end: padded with zeros, end of data
  EXPECT_EQ(in.Status(), kEnd);
  in.ResetStatus();
  EXPECT_EQ(in.ShowFewBits(8), 0xA1);
  EXPECT_EQ(in.GetByte(), 0xA1);
  EXPECT_EQ(in.GetByte(), 0xB2);
  in.FlushBits(3);
  EXPECT_EQ(in.GetBits(8), 0u);  // needs two bytes, one is left
  EXPECT_EQ(in.Status(), kEnd);
  EXPECT_EQ(in.BitPosition(), 3);
  EXPECT_EQ(in.GetBits(5), 0x03u);  // the rest of 0xC3 is still there
  EXPECT_EQ(in.FlushBits(3), kOk);  // no byte left: only the bit offset moves
  EXPECT_EQ(in.BitPosition(), 3);
  in.ResetStatus();
  EXPECT_EQ(in.GetFewBits(1), 0);
  EXPECT_EQ(in.Status(), kEnd);
}

TEST(BitRead, InvalidWidthsAreRefused) {
  FileStream s(PatternBytes(16), 2048);
  COBitFileBuf& in = s.reader.reader;
  struct Case {
    uint32_t bitOffset;
    uint8_t width;
  } cases[] = {{0, 0}, {0, 33}, {0, 40}, {3, 38}, {7, 255}};
  for (const Case& c : cases) {
    in.Seek(2);
    in.FlushBits(c.bitOffset);
    in.status = kEnd;  // -3 is stored whatever the status was
    EXPECT_EQ(in.ShowBits(c.width), 0u) << int(c.width);
    EXPECT_EQ(in.Status(), kInvalid);
    EXPECT_EQ(in.GetBits(c.width), 0u);
    EXPECT_EQ(in.Tell(), 2);
    EXPECT_EQ(in.BitPosition(), c.bitOffset);
  }
  // A width of 0 at a non-zero bit offset is an empty field, not an error.
  in.ResetStatus();
  EXPECT_EQ(in.GetBits(0), 0u);
  EXPECT_EQ(in.Status(), kOk);
}

TEST(BitRead, SkipsAndStepsBackAreAllOrNothing) {
  // 5000 bytes through a 2048-byte ring. From a reload at `at` the ring holds
  // up to 2047 bytes from there: misses by less than a chunk go through a
  // refill (and its undo when the data ends first), longer ones through a reload.
  FileStream s(PatternBytes(5000), 2048);
  COBitFileBuf& in = s.reader.reader;
  struct Case {
    int32_t at;
    int32_t skip;  // negative: step back
    StatusCode result;
  } cases[] = {
      {4990, 10, kOk},   {4990, 11, kEnd},  {2900, 2000, kOk},   {2900, 2100, kOk},
      {2900, 2101, kEnd}, {2900, 3000, kEnd}, {100, -100, kOk},    {100, -101, kEnd},
      {1500, -1501, kEnd}, {4500, -4500, kOk}, {4500, -1200, kOk},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.at << " by " << c.skip);
    ASSERT_GE(in.Seek(c.at), 0);
    in.ResetStatus();
    in.FlushBits(5);
    const StatusCode r = c.skip >= 0 ? in.SkipBytes(c.skip) : in.UnreadBytes(-c.skip);
    EXPECT_EQ(r, c.result);
    EXPECT_EQ(in.Status(), c.result == kOk ? kOk : kEnd);
    if (c.result == kOk) {
      EXPECT_EQ(in.BitPosition(), 0);
      EXPECT_EQ(in.Tell(), c.at + c.skip);
      if (c.at + c.skip < 5000) {
        EXPECT_EQ(in.PeekByte(), s.bytes[c.at + c.skip]);
      }
    } else {
      EXPECT_EQ(in.BitPosition(), 5);
      EXPECT_EQ(in.Tell(), c.at);
      in.ResetStatus();
      EXPECT_EQ(in.PeekByte(), s.bytes[c.at]);
    }
  }
}

TEST(BitRead, DwordAcrossTheRingWrap) {
  // Ring of 16 bytes: after 14 bytes read and a refill, the next dword
  // starts two bytes before the end of the ring storage.
  FileStream s(PatternBytes(64), 16);
  COBitBuf& in = s.bits();
  ASSERT_EQ(in.SkipBytes(14), kOk);
  EXPECT_EQ(in.GetDword(), (uint32_t(s.bytes[14]) << 24) | (s.bytes[15] << 16) | (s.bytes[16] << 8) | s.bytes[17]);
  EXPECT_LT(in.ring.readPos, 14);  // wrapped
  EXPECT_EQ(in.ShowBits(32), (uint32_t(s.bytes[18]) << 24) | (s.bytes[19] << 16) | (s.bytes[20] << 8) | s.bytes[21]);
}

TEST(BitRead, RefillErrorIsStickyUntilReset) {
  OpenStream<FaultyReader> s(PatternBytes(100), 16);  // capacity 15, chunks 8
  FaultyFileBuf& in = s.reader.reader;
  ASSERT_EQ(in.SkipBytes(15), kOk);
  in.forwardError = kShortRead;
  EXPECT_EQ(in.GetByte(), 0);
  EXPECT_EQ(in.Status(), kShortRead);
  EXPECT_EQ(in.SkipBytes(3), kShortRead);
  in.forwardError = 0;
  ASSERT_EQ(in.SkipBytes(65), kOk);  // a reload at 80: the ring holds 80..94
  EXPECT_EQ(in.UnreadBytes(200), kEnd);  // end of data does not hide the error
  EXPECT_EQ(in.Status(), kShortRead);
  // A partial skip (5 of 6 missing bytes arrive) is undone and keeps the error too.
  EXPECT_EQ(in.SkipBytes(21), kEnd);
  EXPECT_EQ(in.Status(), kShortRead);
  in.ResetStatus();
  EXPECT_EQ(in.GetByte(), s.bytes[80]);
  EXPECT_EQ(in.Status(), kOk);
}

TEST(BitRead, PartialSkipThatCannotBeUndone) {
  // Ring of 11 (capacity 10, chunks 5) over 12 bytes. Skipping 13 from byte 0
  // refills 2 bytes, dropping bytes 0 and 1; stepping back there needs the
  // source, which is blocked here.
  OpenStream<FaultyReader> s(PatternBytes(12), 11);
  FaultyFileBuf& in = s.reader.reader;
  in.backwardBlocked = true;
  EXPECT_EQ(in.SkipBytes(13), kNotFound);
  EXPECT_EQ(in.Status(), kNotFound);

  // With the source readable the same skip is undone cleanly.
  OpenStream<FileReader> t(PatternBytes(12), 11);
  COBitBuf& ok = t.bits();
  ok.FlushBits(6);
  EXPECT_EQ(ok.SkipBytes(13), kEnd);
  EXPECT_EQ(ok.Status(), kEnd);
  EXPECT_EQ(ok.BitPosition(), 6);
  EXPECT_EQ(ok.PeekByte(), t.bytes[0]);
}

}  // namespace
}  // namespace framelift
