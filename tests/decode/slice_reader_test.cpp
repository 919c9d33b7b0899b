// CSliceReader against the ring reader it stands in for: random sequences of the slice layer's bit
// operations from every start position of short streams (so that every read meets the end of the
// data at every bit offset) and from random positions of longer ones (ring refills and wraps), each
// result, position and status compared; and the hand-over through CPictureDecoder, after which the
// ring reader must continue exactly as if it had read the slice itself.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bitstream/mem_file.h"
#include "bitstream/slice_reader.h"
#include "bitstream/start_code_search.h"
#include "bitstream/stream_buf.h"
#include "decode/decoder_seam.h"
#include "decode/picture_decoder.h"
#include "syntax/mpeg_codes.h"
#include "bitstream/reader_fixture.h"
#include "support/xorshift.h"

namespace framelift {
namespace {

using framelift_test::OpenStream;
using framelift_test::PatternBytes;
using framelift_test::SegmentReader;

using framelift_test::Next;

// Byte and bit position of the ring reader, as one bit count.
int64_t RingPosition(CStreamBuf& ring) {
  StreamSegment segment{};
  const int32_t offset = ring.TellSegment(&segment);
  return (static_cast<int64_t>(segment.offset) + offset) * 8 + ring.BitPosition();
}

int64_t SlicePosition(const CSliceReader& bits) {
  return static_cast<int64_t>(bits.BytePosition()) * 8 + bits.BitPosition();
}

// Data with long zero runs and start-code prefixes as well as random bytes, as slice data has.
std::vector<uint8_t> TestBytes(size_t count, uint32_t seed) {
  std::vector<uint8_t> bytes = PatternBytes(count);
  uint32_t state = seed | 1u;
  for (auto& b : bytes) {
    const uint32_t r = Next(state) % 8;
    if (r == 0) b = 0;
    if (r == 1) b = 1;
  }
  return bytes;
}

// Applies one random operation to both readers and compares what they return.
void StepBoth(uint32_t& state, COBitBuf& ring, CSliceReader& bits, const std::string& where) {
  const uint32_t op = Next(state) % 5;
  const uint32_t r = Next(state);
  switch (op) {
    case 0: {
      const uint8_t n = static_cast<uint8_t>(1 + r % 32);
      ASSERT_EQ(ring.ShowBits(n), bits.ShowBits(n)) << where << " ShowBits " << int{n};
      break;
    }
    case 1: {
      const uint8_t n = static_cast<uint8_t>(1 + r % 8);
      ASSERT_EQ(ring.ShowFewBits(n), bits.ShowFewBits(n)) << where << " ShowFewBits " << int{n};
      break;
    }
    case 2: {
      const uint8_t n = static_cast<uint8_t>(1 + r % 32);
      ASSERT_EQ(ring.GetBits(n), bits.GetBits(n)) << where << " GetBits " << int{n};
      break;
    }
    case 3: {
      const uint8_t n = static_cast<uint8_t>(1 + r % 8);
      ASSERT_EQ(ring.GetFewBits(n), bits.GetFewBits(n)) << where << " GetFewBits " << int{n};
      break;
    }
    default: {
      const uint32_t n = r % 33;
      ASSERT_EQ(ring.FlushBits(n), bits.FlushBits(n)) << where << " FlushBits " << n;
      break;
    }
  }
  ASSERT_EQ(ring.Status(), bits.Status()) << where << " op " << op;
}

// Positions a fresh ring reader on bit `start` of the data and gives it `status`.
void Position(CStreamBuf& ring, int64_t start, StatusCode status) {
  if (start / 8 > 0) {
    ASSERT_EQ(ring.SkipBytes(static_cast<int32_t>(start / 8)), kOk);
  }
  ring.FlushBits(static_cast<uint32_t>(start % 8));
  ring.status = status;
}

TEST(SliceReaderTest, MatchesTheRingReaderFromEveryPositionOfShortStreams) {
  uint32_t state = 0x2545F491u;
  const StatusCode statuses[] = {kOk, kOk, kOk, kEnd, kBadData};
  for (size_t size = 0; size <= 24; ++size) {
    const std::vector<uint8_t> bytes = TestBytes(size, static_cast<uint32_t>(size) * 77u);
    for (int64_t start = 0; start <= static_cast<int64_t>(size) * 8; ++start) {
      for (int trial = 0; trial < 3; ++trial) {
        OpenStream<SegmentReader> stream(bytes, 2048);
        ASSERT_EQ(stream.openStatus, kOk);
        CStreamBuf& ring = stream.reader.reader;
        const StatusCode status = statuses[Next(state) % 5];
        Position(ring, start, status);
        CSliceReader bits;
        bits.Attach(bytes.data(), static_cast<uint32_t>(size), static_cast<uint32_t>(start / 8),
                    static_cast<uint32_t>(start % 8), status);
        const std::string where = "size " + std::to_string(size) + " start " + std::to_string(start);
        for (int step = 0; step < 24; ++step) {
          StepBoth(state, ring, bits, where + " step " + std::to_string(step));
          if (::testing::Test::HasFatalFailure()) return;
          ASSERT_EQ(RingPosition(ring), SlicePosition(bits)) << where << " step " << step;
        }
      }
    }
  }
}

TEST(SliceReaderTest, MatchesTheRingReaderOverLongStreamsAndSmallRings) {
  uint32_t state = 0x6A09E667u;
  for (const size_t size : {300u, 2047u, 2048u, 5000u}) {
    const std::vector<uint8_t> bytes = TestBytes(size, static_cast<uint32_t>(size));
    for (const uint32_t ringSize : {11u, 64u, 2048u}) {
      for (int trial = 0; trial < 20; ++trial) {
        OpenStream<SegmentReader> stream(bytes, ringSize);
        ASSERT_EQ(stream.openStatus, kOk);
        CStreamBuf& ring = stream.reader.reader;
        const int64_t start = trial == 0 ? 0 : Next(state) % (size * 8);
        Position(ring, start, kOk);
        CSliceReader bits;
        bits.Attach(bytes.data(), static_cast<uint32_t>(size), static_cast<uint32_t>(start / 8),
                    static_cast<uint32_t>(start % 8), kOk);
        const std::string where = "size " + std::to_string(size) + " ring " + std::to_string(ringSize);
        // Enough steps to read past the end of the data from any start.
        for (int step = 0; step < 4000 && ring.Status() == kOk; ++step) {
          StepBoth(state, ring, bits, where + " step " + std::to_string(step));
          if (::testing::Test::HasFatalFailure()) return;
          ASSERT_EQ(RingPosition(ring), SlicePosition(bits)) << where << " step " << step;
        }
        for (int step = 0; step < 20; ++step) StepBoth(state, ring, bits, where + " after the end");
      }
    }
  }
}

// TestBytes without a 00 00 01 prefix: every 01 after two zeros becomes 02.
std::vector<uint8_t> BytesWithoutStartCodes(size_t count, uint32_t seed) {
  std::vector<uint8_t> bytes = TestBytes(count, seed);
  for (size_t i = 2; i < bytes.size(); ++i)
    if (bytes[i] == 1 && bytes[i - 1] == 0 && bytes[i - 2] == 0) bytes[i] = 2;
  return bytes;
}

// A decoder's slice reader taken over from one ring reader and handed back must leave that reader
// exactly where, and with the status, a second ring reader given the same reads ends up; both then
// continue alike, also stepping back as the start-code search does. (No start code follows: one
// would end the slice, see the next test.)
TEST(SliceReaderTest, HandOverLeavesTheRingReaderWhereItsOwnReadsWould) {
  framelift_test::DecoderSeam seam;
  uint32_t state = 0xBB67AE85u;
  for (const size_t size : {0u, 1u, 5u, 9u, 40u, 1500u, 6000u}) {
    const std::vector<uint8_t> bytes = BytesWithoutStartCodes(size, static_cast<uint32_t>(size) + 5u);
    for (int trial = 0; trial < 40; ++trial) {
      OpenStream<SegmentReader> handed(bytes, 2048);
      OpenStream<SegmentReader> own(bytes, 2048);
      const int64_t start = size == 0 ? 0 : Next(state) % (size * 8 + 1);
      Position(handed.reader.reader, start, kOk);
      Position(own.reader.reader, start, kOk);
      seam.BindReader(&handed.reader.reader);
      seam.Decoder().AttachSliceReader();
      const int steps = static_cast<int>(Next(state) % 3000);
      const std::string where = "size " + std::to_string(size) + " trial " + std::to_string(trial);
      for (int step = 0; step < steps; ++step) {
        StepBoth(state, own.reader.reader, seam.SliceReader(), where);
        if (::testing::Test::HasFatalFailure()) return;
      }
      seam.Decoder().ReleaseSliceReader();
      CStreamBuf& a = handed.reader.reader;
      CStreamBuf& b = own.reader.reader;
      ASSERT_EQ(RingPosition(a), RingPosition(b)) << where;
      ASSERT_EQ(a.Status(), b.Status()) << where;
      a.ResetStatus();
      b.ResetStatus();
      ASSERT_EQ(a.UnreadBytes(2), b.UnreadBytes(2)) << where;
      for (int i = 0; i < 8; ++i) {
        ASSERT_EQ(a.GetByte(), b.GetByte()) << where;
        ASSERT_EQ(a.Status(), b.Status()) << where;
      }
      ASSERT_EQ(RingPosition(a), RingPosition(b)) << where;
    }
  }
  seam.BindReader(nullptr);
}

// PeekUpTo is Peek for 1..32 bits and 0 for none, at every bit offset, also past the end of the
// data where both read zeros.
TEST(SliceReaderTest, PeekUpToIsPeekAndZeroForNoBits) {
  const std::vector<uint8_t> bytes = TestBytes(12, 77u);
  for (uint32_t bit = 0; bit <= 12 * 8; ++bit) {
    CSliceReader in;
    in.Attach(bytes.data(), static_cast<uint32_t>(bytes.size()), bit / 8, bit % 8, kOk);
    const BitRegister& r = in.Register();
    ASSERT_EQ(r.PeekUpTo(0), 0u) << bit;
    for (uint32_t n = 1; n <= 32; ++n) ASSERT_EQ(r.PeekUpTo(n), r.Peek(n)) << bit << " " << n;
  }
}

// A view of the slice reader, made where its reads cannot reach the end of the data, reads what the
// reader itself reads: the same values read for read, and after Finish the same position and the
// same status (which the view never changes), from random positions and with every kind of status.
TEST(SliceReaderTest, AViewReadsWhatTheReaderReads) {
  const std::vector<uint8_t> bytes = TestBytes(4096, 91u);
  const StatusCode statuses[] = {kOk, kEnd, kBadData};
  uint32_t state = 0x3C6EF372u;
  for (int trial = 0; trial < 400; ++trial) {
    // Each op reads at most 32 bits: 48 ops stay 8 bytes clear of the end from 3800 bytes on.
    const uint32_t start = Next(state) % (3800 * 8);
    const StatusCode status = statuses[trial % 3];
    CSliceReader reader;
    CSliceReader reference;
    for (CSliceReader* r : {&reader, &reference}) {
      r->Attach(bytes.data(), static_cast<uint32_t>(bytes.size()), start / 8, start % 8, status);
    }
    SliceBitsView view(reader);
    for (int step = 0; step < 48; ++step) {
      const uint32_t n = 1 + Next(state) % 32;
      const std::string where = "start " + std::to_string(start) + " step " + std::to_string(step);
      switch (Next(state) % 5) {
        case 0: ASSERT_EQ(view.ShowBits(n), reference.ShowBits(n)) << where; break;
        case 1: ASSERT_EQ(view.ShowFewBits(n % 16 + 1), reference.ShowFewBits(n % 16 + 1)) << where; break;
        case 2: ASSERT_EQ(view.GetBits(n), reference.GetBits(n)) << where; break;
        case 3: ASSERT_EQ(view.GetFewBits(n % 8 + 1), reference.GetFewBits(n % 8 + 1)) << where; break;
        default: view.FlushBits(n - 1); reference.FlushBits(n - 1); break;
      }
    }
    view.Finish();
    ASSERT_EQ(SlicePosition(reader), SlicePosition(reference)) << start;
    ASSERT_EQ(reader.Status(), status) << start;
    ASSERT_EQ(reference.Status(), status) << start;
  }
}

// A slice reader that reads into the first 00 00 01 after where it was attached hands the ring
// reader back on that prefix, with the status it was attached with, whatever it read there (also
// past the end of the data just after the prefix); reads that stop short of it hand back as they
// are. Prefixes at several offsets, in a run of zeros too.
TEST(SliceReaderTest, HandOverPastTheNextStartCodeLeavesTheRingReaderOnIt) {
  framelift_test::DecoderSeam seam;
  for (const size_t prefix : {0u, 1u, 7u, 40u, 700u}) {
    for (const bool zeroRun : {false, true}) {
      // Data ending with the start code when zeroRun, 60 more bytes otherwise.
      const size_t size = prefix + (zeroRun ? 4 : 64);
      std::vector<uint8_t> bytes = BytesWithoutStartCodes(size, static_cast<uint32_t>(prefix) + 9u);
      if (zeroRun && prefix > 0) bytes[prefix - 1] = 0;  // 00 00 00 01: the prefix is the last two zeros
      bytes[prefix] = 0;
      bytes[prefix + 1] = 0;
      bytes[prefix + 2] = 1;
      bytes[prefix + 3] = kPictureStartCode;
      const int64_t at = static_cast<int64_t>(prefix) * 8;  // the prefix's first bit
      for (const int64_t readTo : {int64_t{0}, at - 3, at, at + 1, at + 30, at + 40}) {
        if (readTo < 0) continue;
        const std::string where = "prefix " + std::to_string(prefix) + (zeroRun ? " after a zero" : "") +
                                  " read to bit " + std::to_string(readTo);
        OpenStream<SegmentReader> stream(bytes, 2048);
        ASSERT_EQ(stream.openStatus, kOk);
        CStreamBuf& ring = stream.reader.reader;
        seam.BindReader(&ring);
        seam.StartNewSlice();  // a new slice, as StartSlice begins one
        seam.Decoder().AttachSliceReader();
        for (int64_t left = readTo; left > 0; left -= 16) {
          seam.SliceReader().GetBits(left < 16 ? static_cast<uint32_t>(left) : 16);
        }
        seam.Decoder().ReleaseSliceReader();
        const int64_t expected = readTo > at ? at : readTo;
        EXPECT_EQ(RingPosition(ring), expected) << where;
        EXPECT_EQ(ring.Status(), kOk) << where;
        NextStartCode(ring);
        EXPECT_EQ(ring.Status(), kOk) << where;
        EXPECT_EQ(ring.GetDword(), StartCodeWord(kPictureStartCode)) << where;
      }
    }
  }
  seam.BindReader(nullptr);
}

}  // namespace
}  // namespace framelift
