// CVideoParser::Open: accepted kinds of data, every refusal, MPEG-1 defaults and reopening.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "syntax/parser_fixture.h"

namespace framelift {
namespace {

using framelift_test::BitWriter;
using framelift_test::ParsedStream;

// Sequence header and one MPEG-1 picture.
void WriteMinimalMpeg1(BitWriter& w) {
  // The sequence header has to come first: the rows gop_first and picture_first show that Open
  // answers kBadData when another of these headers leads the stream.
  framelift_test::WriteSequenceHeader(w);
  framelift_test::WriteGopHeader(w);
  framelift_test::WriteMpeg1Picture(w);
}

// One row of the table: build writes the stream, Open reads it with ringSize, and expected also
// selects which parser state is checked afterwards.
struct OpenCase {
  const char* name;
  std::function<void(BitWriter&)> build;
  // Only layer_ring_too_small departs from 2048. Its stream opens with the larger ring, so the
  // size 8 alone causes kInvalid.
  uint32_t ringSize;
  StatusCode expected;
};

TEST(OpenTest, OutcomesByKindOfData) {
  // The first start code settles the kind of data. A leading GOP or picture header gives kBadData
  // although a sequence header follows, whereas a leading pack header is accepted and the search
  // goes on, so running out of data then gives kEnd. A complete sequence header with no picture
  // behind it gives kNotFound.
  const std::vector<OpenCase> cases = {
      {"elementary_stream", WriteMinimalMpeg1, 2048, kOk},
      {"junk_before_first_start_code", [](BitWriter& w) { w.Bytes({0x12, 0x00, 0x34, 0x00, 0x00, 0x02, 0xFF}); WriteMinimalMpeg1(w); }, 2048, kOk},
      {"extra_zero_before_prefix", [](BitWriter& w) { w.Byte(0x00); WriteMinimalMpeg1(w); }, 2048, kOk},
      {"pack_header_first", [](BitWriter& w) { w.StartCode(0x1BA); w.Bytes({0x44, 0x00, 0x04}); WriteMinimalMpeg1(w); }, 2048, kOk},
      {"video_packet_first", [](BitWriter& w) { w.StartCode(0x1E0); w.Bytes({0x07, 0xEC, 0x81}); WriteMinimalMpeg1(w); }, 2048, kOk},
      {"empty_stream", [](BitWriter&) {}, 2048, kBadData},
      {"transport_sync_byte", [](BitWriter& w) { w.Byte(0x47); WriteMinimalMpeg1(w); }, 2048, kUnsupported},
      {"no_start_code_prefix", [](BitWriter& w) { w.Bytes({0x00, 0x00, 0x02, 0x01, 0x00, 0x00}); }, 2048, kBadData},
      {"prefix_without_code_byte", [](BitWriter& w) { w.Bytes({0x00, 0x00, 0x01}); }, 2048, kBadData},
      {"gop_first", [](BitWriter& w) { framelift_test::WriteGopHeader(w); WriteMinimalMpeg1(w); }, 2048, kBadData},
      {"picture_first", [](BitWriter& w) { framelift_test::WriteMpeg1Picture(w); WriteMinimalMpeg1(w); }, 2048, kBadData},
      {"layer_ring_too_small", WriteMinimalMpeg1, 8, kInvalid},
      {"pack_header_without_sequence_header", [](BitWriter& w) { w.StartCode(0x1BA); w.Bytes({0x44, 0x00}); framelift_test::WriteMpeg1Picture(w); }, 2048, kEnd},
      {"sequence_header_cut_short", [](BitWriter& w) { w.StartCode(0x1B3); w.Bytes({0x16, 0x01, 0x20}); }, 2048, kEnd},
      {"temporal_scalability", [](BitWriter& w) {
         framelift_test::WriteSequenceHeader(w);
         framelift_test::WriteSequenceExtension(w);
         framelift_test::SequenceScalableExtensionParams s;
         // Mode 3 is temporal scalability in MPEG-2. The headers are complete and a picture
         // follows, so the mode is the only reason left for the refusal.
         s.scalable_mode = 3;
         framelift_test::WriteSequenceScalableExtension(w, s);
         framelift_test::WriteMpeg2Picture(w);
       }, 2048, kUnsupported},
      {"no_picture_header", [](BitWriter& w) { framelift_test::WriteSequenceHeader(w); framelift_test::WriteGopHeader(w); framelift_test::WriteSequenceEnd(w); }, 2048, kNotFound},
  };
  for (const OpenCase& c : cases) {
    SCOPED_TRACE(c.name);
    BitWriter w;
    c.build(w);
    // Each row gets a new parser, so no state is carried over from the row before.
    ParsedStream s;
    EXPECT_EQ(s.Open(w, c.ringSize), c.expected);
    if (c.expected == kOk) {
      EXPECT_EQ(s.p().status, kOk);
      EXPECT_NE(s.p().memFile, nullptr);
      // A successful Open has already read the first picture's header, so type, counter and time
      // code are valid before NextPicture is called.
      EXPECT_EQ(s.h().picture_coding_type, 1);
      EXPECT_EQ(s.p().pictureCounter, 1);
      EXPECT_EQ(s.p().secondField, 0);
      EXPECT_EQ(s.h().timeCodeKnown, 1);
    } else {
      // Every failure after the memory file was created closes the parser again.
      EXPECT_EQ(s.p().status, kClosed);
      EXPECT_EQ(s.p().memFile, nullptr);
    }
  }
}

TEST(OpenTest, StreamLengthOf2To31OrMoreIsRefusedByTheDetectionReader) {
  BitWriter w;
  WriteMinimalMpeg1(w);
  // The parser is used directly because ParsedStream::Open takes the length from the vector and
  // could not pass a false one.
  CVideoParser parser;
  // A length of 2^31 arrives as the signed value INT32_MIN.
  EXPECT_EQ(parser.Open(w.bytes().data(), INT32_MIN, 2048), kEnd);
  EXPECT_EQ(parser.status, kClosed);
  EXPECT_EQ(parser.memFile, nullptr);
}

TEST(OpenTest, SecondOpenIsRefusedAndAFailedOpenCanBeRetried) {
  BitWriter good;
  WriteMinimalMpeg1(good);
  ParsedStream s;
  ASSERT_EQ(s.Open(good), kOk);
  // Going through ParsedStream::Open would first assign to s.bytes, which the open parser's memory
  // file still points into.
  EXPECT_EQ(s.p().Open(s.bytes.data(), static_cast<int32_t>(s.bytes.size()), 2048), kInvalid);
  EXPECT_EQ(s.p().status, kOk);  // unchanged

  BitWriter bad;
  // This single byte gives kUnsupported, while data without a start code gives kBadData, so the
  // sync byte is tested before the start code search can fail.
  bad.Byte(0x47);
  ParsedStream t;
  ASSERT_EQ(t.Open(bad), kUnsupported);
  EXPECT_EQ(t.Open(good), kOk);
  t.p().Close();
  EXPECT_EQ(t.p().status, kClosed);
  EXPECT_EQ(t.Open(good), kOk);
}

TEST(OpenTest, Mpeg1StreamGetsProgressive420AndBt601) {
  BitWriter w;
  WriteMinimalMpeg1(w);
  ParsedStream s;
  ASSERT_EQ(s.Open(w), kOk);
  EXPECT_EQ(s.p().IsMpeg2(), 0);
  EXPECT_EQ(s.h().hasSequenceExtension, 0);
  EXPECT_EQ(s.h().progressive_sequence, 1);
  // MPEG-1 sends neither of these fields, so the parser fills in the MPEG-2 codes: 1 for 4:2:0 and
  // 5 for the BT.601 matrix.
  EXPECT_EQ(s.h().chroma_format, 1);
  EXPECT_EQ(s.h().matrix_coefficients, 5);
  // Picture-level defaults that ISO/IEC 11172-2 pictures never change.
  EXPECT_EQ(s.h().picture_structure, 3);
  EXPECT_EQ(s.h().frame_pred_frame_dct, 1);
  EXPECT_EQ(s.h().progressive_frame, 1);
  EXPECT_EQ(s.h().f_code[0][0], 1);
  EXPECT_EQ(s.h().f_code[1][1], 1);
  EXPECT_EQ(s.h().hasPictureCodingExtension, 0);
}

TEST(OpenTest, Mpeg2StreamKeepsItsOwnValues) {
  BitWriter w;
  framelift_test::WriteSequenceHeader(w);
  framelift_test::SequenceExtensionParams e;
  // Both values differ from the MPEG-1 defaults of 1, so defaults written over the stream's own
  // values would show.
  e.progressive_sequence = 0;
  e.chroma_format = 2;
  framelift_test::WriteSequenceExtension(w, e);
  framelift_test::WriteMpeg2Picture(w);
  ParsedStream s;
  ASSERT_EQ(s.Open(w), kOk);
  EXPECT_EQ(s.p().IsMpeg2(), 1);
  EXPECT_EQ(s.h().progressive_sequence, 0);
  EXPECT_EQ(s.h().chroma_format, 2);
  EXPECT_EQ(s.h().matrix_coefficients, 0);  // no sequence display extension
}

TEST(OpenTest, AccessorsPointIntoTheParser) {
  CVideoParser parser;
  EXPECT_EQ(parser.BitReader(), &parser.stream);
  EXPECT_EQ(parser.Headers(), &parser.headers);
  EXPECT_EQ(parser.SecondFieldFlag(), &parser.secondField);
  EXPECT_EQ(parser.status, kClosed);
  EXPECT_EQ(parser.pictureCounter, -1);
  EXPECT_EQ(parser.firstFrameNumber, -1);
  // Restore refuses a mark whose segment has this status, so a parser that was never opened holds
  // no picture to return to.
  EXPECT_EQ(parser.pictureSegment.status, kNotFound);
  EXPECT_EQ(parser.headers.temporal_reference, -1);
}

// NextStartCode from the start of the given bytes: the byte offset it stops at, or -1 at the end.
int StartCodeOffset(const std::vector<uint8_t>& bytes, int skipBits = 0) {
  // Only the parser's bit reader is opened, not the parser, so NextStartCode can run on bytes that
  // Open would refuse.
  ParsedStream s;
  s.bytes = bytes;
  const int32_t length = static_cast<int32_t>(s.bytes.size());
  MemFile file{s.bytes.data(), length, static_cast<uint32_t>(length)};
  CVideoParser& p = s.p();
  // The value -2 keeps a reader that failed to open apart from a search that reached the end.
  if (p.stream.Open(&file, length, 0, 2048) != kOk) return -2;
  if (skipBits > 0) p.stream.FlushBits(static_cast<uint32_t>(skipBits));
  p.NextStartCode();
  StreamSegment segment;
  const int offset = p.stream.Status() == kOk ? p.stream.TellSegment(&segment) : -1;
  // The reader is closed here because file is a local that is destroyed before s and its parser.
  p.stream.Close();
  return offset;
}

TEST(NextStartCodeTest, StopsOnTheLastTwoZerosOfAPrefix) {
  EXPECT_EQ(StartCodeOffset({0x00, 0x00, 0x01, 0xB3}), 0);
  EXPECT_EQ(StartCodeOffset({0x00, 0x00, 0x00, 0x01, 0xB3}), 1);
  // Five zeros fill offsets 0 to 4 and the 0x01 is at 5, so the prefix begins at 3.
  EXPECT_EQ(StartCodeOffset({0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0xB3}), 3);
  EXPECT_EQ(StartCodeOffset({0xFF, 0x00, 0x00, 0x02, 0x00, 0x00, 0x01, 0x00}), 4);
  // The 0x01 at offset 2 has only one zero before it and is passed over.
  EXPECT_EQ(StartCodeOffset({0x01, 0x00, 0x01, 0x00, 0x00, 0x01, 0x00}), 3);
  // A partly read byte is finished first: the prefix at offset 0 is behind the position.
  EXPECT_EQ(StartCodeOffset({0x00, 0x00, 0x01, 0xB3, 0x00, 0x00, 0x01, 0xB5}, 3), 4);
  EXPECT_EQ(StartCodeOffset({0x00, 0x00, 0x02, 0x00, 0x00}), -1);
  // The reader must open on zero bytes too, or the result would be -2.
  EXPECT_EQ(StartCodeOffset({}), -1);
}

TEST(NextStartCodeTest, FindsAPrefixAcrossRingRefills) {
  // The 0xFF filler cannot form a prefix, so the four bytes set below hold the only one.
  std::vector<uint8_t> bytes(5000, 0xFF);
  bytes[4095] = 0x00;  // straddles the refill boundaries of a 2048-byte ring
  bytes[4096] = 0x00;
  bytes[4097] = 0x01;
  bytes[4098] = 0xB8;
  // With 2 x 2048 = 4096, the first zero ends one ring length and the second begins the next, so
  // the match must survive the refill.
  EXPECT_EQ(StartCodeOffset(bytes), 4095);
}

}  // namespace
}  // namespace framelift
