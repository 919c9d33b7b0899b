// COBitFileBuf and the ring set-up: open, refill slots, reposition bounds, chunk sizes.
#include "bitstream/bit_file_buf.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "bitstream/reader_fixture.h"

namespace framelift {
namespace {

using framelift_test::FileReader;
using framelift_test::OpenStream;
using framelift_test::PatternBytes;

using FileStream = OpenStream<FileReader>;

// A ring of N bytes holds at most N - 1, so 13 bytes offered to an 11-byte ring load 10 and leave
// the other 3 for a refill. The 2047-byte case fills a 2048-byte ring exactly to capacity.
TEST(BitFileBuf, OpenLoadsAtMostCapacity) {
  struct Case {
    size_t streamSize;
    uint32_t ringSize;
    int32_t loaded;
  } cases[] = {{0, 2048, 0}, {100, 2048, 100}, {2047, 2048, 2047}, {5000, 2048, 2047}, {13, 11, 10}};
  for (const Case& c : cases) {
    FileStream s(PatternBytes(c.streamSize), c.ringSize);
    COBitFileBuf& r = s.reader.reader;
    ASSERT_EQ(s.openStatus, kOk) << c.streamSize;
    EXPECT_EQ(r.ring.validCount, c.loaded);
    EXPECT_EQ(r.ring.fillLimit, c.loaded % static_cast<int32_t>(c.ringSize));
    EXPECT_EQ(r.ring.readPos, 0);
    EXPECT_EQ(r.startOffset, 0);
    EXPECT_EQ(r.endOffset, c.loaded);
    EXPECT_EQ(r.fileSize, static_cast<int32_t>(c.streamSize));
    EXPECT_EQ(r.capacity, static_cast<int32_t>(c.ringSize) - 1);
    EXPECT_EQ(r.Status(), kOk);
  }
}

// Opening an empty stream succeeds, and the end shows up only when a read is tried. The returned 0
// could equally be a data byte, so the status has to be checked to tell them apart.
TEST(BitFileBuf, EmptyStreamReportsEndOnFirstRead) {
  FileStream s({}, 2048);
  ASSERT_EQ(s.openStatus, kOk);
  EXPECT_EQ(s.reader.reader.GetByte(), 0);
  EXPECT_EQ(s.reader.reader.Status(), kEnd);
}

// Open has already loaded all 100 bytes, so the refill finds no source bytes left and returns a
// count of 0, not an error code.
TEST(BitFileBuf, ShortStreamForwardRefillDeliversNothing) {
  FileStream s(PatternBytes(100), 2048);
  COBitFileBuf& r = s.reader.reader;
  EXPECT_EQ(r.FillForward(r.ring.fillLimit, r.forwardChunk), 0);
}

TEST(BitFileBuf, ThirteenBytesThroughElevenByteRing) {
  FileStream s(PatternBytes(13), 11);
  COBitFileBuf& r = s.reader.reader;
  ASSERT_EQ(s.openStatus, kOk);
  EXPECT_EQ(r.forwardChunk, 5);
  EXPECT_EQ(r.backwardChunk, 5);
  ASSERT_EQ(r.SkipBytes(10), kOk);  // every held byte read
  // This read finds the ring drained and forces a refill. Only 3 bytes remain, fewer than the
  // chunk of 5; they go to slots 10, 0 and 1 and push out bytes 0 to 2. The window becomes offsets
  // 3 to 13, with fillLimit at 2 and backLimit at 3.
  EXPECT_EQ(r.GetByte(), s.bytes[10]);
  EXPECT_EQ(r.startOffset, 3);
  EXPECT_EQ(r.endOffset, 13);
  EXPECT_EQ(r.ring.validCount, 10);
  EXPECT_EQ(r.ring.backLimit, (r.ring.fillLimit + 1) % 11);
  // The two bytes of this word lie in slots 0 and 1, past the wrap.
  EXPECT_EQ(r.GetWord(), (s.bytes[11] << 8) | s.bytes[12]);
  EXPECT_EQ(r.Status(), kOk);
}

TEST(BitFileBuf, BackwardRefillStopsAtStartAndWraps) {
  FileStream s(PatternBytes(2000), 2048);
  COBitFileBuf& r = s.reader.reader;
  EXPECT_EQ(r.FillBackward(r.ring.backLimit, r.backwardChunk), 0);  // nothing precedes offset 0

  // Reload at offset 300: the ring holds bytes 300.. from index 0, so the 300
  // bytes before them wrap to the top of the ring storage.
  ASSERT_EQ(r.Seek(300), 1700);
  // 1024 bytes are requested but only 300 precede the window. With the 1700 already held that
  // makes 2000, within the capacity of 2047, so they land in slots 1748 to 2047.
  ASSERT_EQ(r.FillBackward(r.ring.backLimit, 1024), 300);
  EXPECT_EQ(r.startOffset, 0);
  for (int32_t i = 0; i < 300; ++i) ASSERT_EQ(r.buffer[2048 - 300 + i], s.bytes[i]) << i;
}

TEST(BitFileBuf, RepositionBounds) {
  FileStream s(PatternBytes(5000), 2048);
  COBitFileBuf& r = s.reader.reader;
  ASSERT_EQ(r.SkipBytes(100), kOk);
  const RingPosition before = r.ring;
  const int32_t startBefore = r.startOffset;
  // Distances count from the read position, here 100, so -100 to 4900 are valid. The first two
  // values miss by one at either end; INT_MAX and INT_MIN catch a bounds check that overflows when
  // it adds the position.
  for (int32_t distance : {5000 - 100 + 1, -101, INT_MAX, INT_MIN}) {
    EXPECT_EQ(r.Reposition(distance, r.ring), kInvalid) << distance;
    EXPECT_EQ(r.ring.readPos, before.readPos);
    EXPECT_EQ(r.ring.validCount, before.validCount);
    EXPECT_EQ(r.ring.fillLimit, before.fillLimit);
    EXPECT_EQ(r.startOffset, startBefore);
  }
  // The end itself is a position: an empty ring there.
  EXPECT_EQ(r.Reposition(5000 - 100, r.ring), 0);
  EXPECT_EQ(r.Tell(), 5000);
  EXPECT_EQ(r.ring.validCount, 0);
  EXPECT_EQ(r.Seek(4990), 10);
  EXPECT_EQ(r.GetByte(), s.bytes[4990]);
  EXPECT_EQ(r.Seek(-1), kInvalid);
  EXPECT_EQ(r.Seek(5001), kInvalid);
  // Both refused seeks left the reader where the GetByte at 4990 had put it.
  EXPECT_EQ(r.Tell(), 4991);
}

// Chunks from 5 up to the ring size less 6 are accepted, which is 5 to 2042 for 2048 bytes. By the
// same sum an 11-byte ring has room for a chunk of exactly 5, and a 10-byte ring is refused.
TEST(BitFileBuf, RingSizeAndChunkLimits) {
  {
    FileStream s(PatternBytes(50), 10);
    EXPECT_EQ(s.openStatus, kInvalid);
    EXPECT_EQ(s.reader.reader.buffer, nullptr);
    EXPECT_EQ(s.reader.reader.memFile, nullptr);
  }
  FileStream s(PatternBytes(50), 2048);
  COBitFileBuf& r = s.reader.reader;
  EXPECT_EQ(r.SetupBuffer(2048), kInvalid);  // the ring exists already
  EXPECT_EQ(r.SetChunk(4, 0), kInvalid);
  EXPECT_EQ(r.SetChunk(2042, 1), kOk);
  EXPECT_EQ(r.GetChunk(1), 2042);
  EXPECT_EQ(r.SetChunk(2043, 0), kInvalid);
  EXPECT_EQ(r.GetChunk(0), 1024);
  EXPECT_EQ(r.SetChunks(5, 2043), kInvalid);  // all or nothing
  EXPECT_EQ(r.GetChunk(0), 1024);
  EXPECT_EQ(r.SetChunks(5, 6), kOk);
  EXPECT_EQ(r.GetChunk(0), 5);
  EXPECT_EQ(r.GetChunk(1), 6);
}

TEST(BitFileBuf, OpenFailuresAndReopen) {
  std::vector<uint8_t> bytes = PatternBytes(64);
  MemFile file{bytes.data(), 64, 64};
  // This view starts one byte later, so the first byte read shows which of the two files is bound.
  MemFile other{bytes.data() + 1, 63, 63};
  COBitFileBuf r;
  EXPECT_EQ(r.Open(nullptr, 64, 2048), kInvalid);
  ASSERT_EQ(r.Open(&file, 64, 2048), kOk);
  EXPECT_EQ(r.Open(&other, 63, 2048), kInvalid);  // the first binding stays
  EXPECT_EQ(r.memFile, &file);
  EXPECT_EQ(r.GetByte(), bytes[0]);
  r.Close();
  EXPECT_EQ(r.buffer, nullptr);
  ASSERT_EQ(r.Open(&other, 63, 2048), kOk);
  EXPECT_EQ(r.GetByte(), bytes[1]);
  r.Close();

  // A length of 2^31 or more reaches the reader as a negative length.
  EXPECT_EQ(r.Open(&file, static_cast<int32_t>(0x80000000u), 2048), kShortRead);
  EXPECT_EQ(r.memFile, nullptr);
  EXPECT_EQ(r.buffer, nullptr);
}

// Without a buffer, reads and steps in both directions report the end of data, whereas Seek is
// refused as invalid even for offset 0.
TEST(BitFileBuf, ClosedReaderReadsNothing) {
  COBitFileBuf r;
  EXPECT_EQ(r.GetDword(), 0u);
  EXPECT_EQ(r.Status(), kEnd);
  EXPECT_EQ(r.SkipBytes(10), kEnd);
  EXPECT_EQ(r.UnreadBytes(10), kEnd);
  EXPECT_EQ(r.Seek(0), kInvalid);
}

}  // namespace
}  // namespace framelift
