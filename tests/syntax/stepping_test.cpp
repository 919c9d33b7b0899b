// NextPicture over frames, fields and groups of pictures; the way back to the last picture.
#include <vector>

#include <gtest/gtest.h>

#include "syntax/parser_fixture.h"

namespace framelift {
namespace {

using namespace framelift_test;

struct Seen {
  int type;
  int temporalReference;
  int structure;
  int counter;
  int secondField;
};

// Opens the stream and steps through it; returns what the parser reports for every picture.
std::vector<Seen> StepAll(ParsedStream& s, const BitWriter& w) {
  std::vector<Seen> seen;
  if (s.Open(w) != kOk) return seen;
  do {
    seen.push_back({s.h().picture_coding_type, s.h().temporal_reference, s.h().picture_structure,
                    s.p().pictureCounter, s.p().secondField});
  } while (s.p().NextPicture() == kOk);
  return seen;
}

PictureHeaderParams Picture(uint8_t type, uint16_t temporalReference) {
  PictureHeaderParams p;
  p.picture_coding_type = type;
  p.temporal_reference = temporalReference;
  return p;
}

PictureCodingExtensionParams Structure(uint8_t structure) {
  PictureCodingExtensionParams c;
  c.picture_structure = structure;
  c.progressive_frame = structure == 3 ? 1 : 0;
  c.frame_pred_frame_dct = structure == 3 ? 1 : 0;
  return c;
}

void Expect(const std::vector<Seen>& seen, const std::vector<Seen>& expected) {
  ASSERT_EQ(seen.size(), expected.size());
  for (size_t i = 0; i < seen.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "picture " << i);
    EXPECT_EQ(seen[i].type, expected[i].type);
    EXPECT_EQ(seen[i].temporalReference, expected[i].temporalReference);
    EXPECT_EQ(seen[i].structure, expected[i].structure);
    EXPECT_EQ(seen[i].counter, expected[i].counter);
    EXPECT_EQ(seen[i].secondField, expected[i].secondField);
  }
}

TEST(NextPictureTest, FramesAcrossGroupsOfPictures) {
  BitWriter w;
  WriteSequenceHeader(w);
  WriteGopHeader(w);
  WriteMpeg1Picture(w, Picture(1, 0));
  WriteMpeg1Picture(w, Picture(2, 3));
  WriteMpeg1Picture(w, Picture(3, 1));
  WriteUserData(w, {0x10, 0x20});
  WriteMpeg1Picture(w, Picture(3, 2));
  WriteSequenceHeader(w);  // repeated sequence header between pictures
  WriteGopHeader(w);
  WriteMpeg1Picture(w, Picture(1, 0));
  WriteMpeg1Picture(w, Picture(2, 1));
  WriteSequenceEnd(w);
  ParsedStream s;
  Expect(StepAll(s, w), {{1, 0, 3, 1, 0}, {2, 3, 3, 2, 0}, {3, 1, 3, 3, 0}, {3, 2, 3, 4, 0},
                         {1, 0, 3, 1, 0}, {2, 1, 3, 2, 0}});
  // The last NextPicture put the parser back on the last picture; another call changes nothing.
  EXPECT_EQ(s.p().status, kEnd);
  EXPECT_EQ(s.p().NextPicture(), kEnd);
  EXPECT_EQ(s.p().status, kEnd);
  EXPECT_EQ(s.h().picture_coding_type, 2);
  EXPECT_EQ(s.h().temporal_reference, 1);
  EXPECT_EQ(s.p().pictureCounter, 2);
  EXPECT_EQ(s.p().stream.PeekDword(), 0x101u);  // the reader stands on that picture's slice
}

TEST(NextPictureTest, FieldPairsAndLoneFields) {
  BitWriter w;
  WriteSequenceHeader(w);
  SequenceExtensionParams se;
  se.progressive_sequence = 0;
  WriteSequenceExtension(w, se);
  WriteGopHeader(w);
  WriteMpeg2Picture(w, Picture(1, 0), Structure(1));
  WriteMpeg2Picture(w, Picture(2, 0), Structure(2));
  WriteMpeg2Picture(w, Picture(2, 1), Structure(1));
  WriteMpeg2Picture(w, Picture(2, 1), Structure(2));
  WriteMpeg2Picture(w, Picture(2, 2), Structure(2));  // first field of a pair, bottom first
  WriteMpeg2Picture(w, Picture(2, 3), Structure(3));  // a frame after a lone field
  WriteMpeg2Picture(w, Picture(2, 4), Structure(1));
  WriteGopHeader(w);                                   // a GOP header in front of the second field
  WriteMpeg2Picture(w, Picture(2, 0), Structure(2));
  WriteMpeg2Picture(w, Picture(3, 0), Structure(1));
  ParsedStream s;
  Expect(StepAll(s, w), {{1, 0, 1, 1, 0}, {2, 0, 2, 1, 1}, {2, 1, 1, 2, 0}, {2, 1, 2, 2, 1},
                         {2, 2, 2, 3, 0}, {2, 3, 3, 4, 0}, {2, 4, 1, 5, 0}, {2, 0, 2, 1, 0},
                         {3, 0, 1, 1, 1}});
}

TEST(NextPictureTest, EndRestoresTheLastPictureAndItsTimeCode) {
  BitWriter w;
  SequenceHeaderParams sh;
  sh.horizontal_size = 352;
  WriteSequenceHeader(w, sh);
  SequenceExtensionParams se;
  se.progressive_sequence = 0;
  WriteSequenceExtension(w, se);
  GopParams g;
  g.seconds = 1;
  g.pictures = 3;
  WriteGopHeader(w, g);
  WriteMpeg2Picture(w, Picture(1, 0), Structure(1));
  WriteMpeg2Picture(w, Picture(2, 7), Structure(2));
  // After the last picture: a new sequence header (other size), a GOP header and the end.
  sh.horizontal_size = 720;
  WriteSequenceHeader(w, sh);
  g.seconds = 9;
  WriteGopHeader(w, g);
  WriteSequenceEnd(w);
  ParsedStream s;
  ASSERT_EQ(s.Open(w), kOk);
  ASSERT_EQ(s.p().NextPicture(), kOk);
  EXPECT_EQ(s.p().NextPicture(), kEnd);
  EXPECT_EQ(s.h().picture_coding_type, 2);
  EXPECT_EQ(s.h().temporal_reference, 7);
  EXPECT_EQ(s.h().picture_structure, 2);
  EXPECT_EQ(s.p().secondField, 1);
  EXPECT_EQ(s.p().pictureCounter, 1);
  EXPECT_EQ(s.h().timeCodeKnown, 1);
  EXPECT_EQ(s.h().time_code_seconds, 1);
  EXPECT_EQ(s.h().time_code_pictures, 3);
  // Sequence-level values read on the failed search are kept.
  EXPECT_EQ(s.h().horizontal_size, 720);
  EXPECT_EQ(s.h().hasSequenceExtension, 0);
}

TEST(NextPictureTest, LaterHeadersChangeOnlyWhatTheySend) {
  BitWriter w;
  SequenceHeaderParams sh;
  sh.horizontal_size = 0x780;
  WriteSequenceHeader(w, sh);
  SequenceExtensionParams se;
  se.horizontal_size_extension = 1;
  WriteSequenceExtension(w, se);
  WriteSequenceScalableExtension(w);  // spatial, layer 1
  PictureHeaderParams p = Picture(2, 0);
  p.forward_f_code = 3;
  WriteMpeg2Picture(w, p);
  WriteSequenceHeader(w, sh);
  WriteSequenceExtension(w);  // no scalable extension after it
  WriteMpeg2Picture(w, Picture(1, 1));
  WriteSequenceHeader(w, sh);  // no sequence extension this time
  WriteMpeg2Picture(w, Picture(1, 2));
  ParsedStream s;
  ASSERT_EQ(s.Open(w), kOk);
  EXPECT_EQ(s.h().horizontal_size, 0x1780);
  EXPECT_EQ(s.h().scalable_mode, 2);
  EXPECT_EQ(s.h().layer_id, 1);
  ASSERT_EQ(s.p().NextPicture(), kOk);
  EXPECT_EQ(s.h().hasSequenceScalableExtension, 0);
  EXPECT_EQ(s.h().scalable_mode, 0);  // cleared by the sequence extension
  EXPECT_EQ(s.h().layer_id, 0);
  ASSERT_EQ(s.p().NextPicture(), kOk);
  EXPECT_EQ(s.h().horizontal_size, 0x780);  // the extension bits went with the extension
  EXPECT_EQ(s.p().IsMpeg2(), 1);            // but the stream stays MPEG-2
  EXPECT_EQ(s.h().picture_coding_type, 1);
  EXPECT_EQ(s.h().forward_f_code, 3);  // an I picture leaves the vector fields alone
}

TEST(NextPictureTest, FailuresAreReportedWithoutGoingBack) {
  struct Case {
    const char* name;
    void (*tail)(BitWriter&);  // what follows the first picture
    StatusCode expected;
    int typeAfter;  // picture_coding_type afterwards
  };
  const Case cases[] = {
      {"picture_temporal_scalable_extension",
       [](BitWriter& w) {
         WritePictureHeader(w, Picture(2, 1));
         WritePictureTemporalScalableExtension(w);
         WriteSliceFiller(w);
       },
       kUnsupported, 2},
      // A header cut off by the end of the data is not a picture: back on the first one.
      {"picture_header_cut_short", [](BitWriter& w) { w.StartCode(0x100); w.Bytes({0x00, 0x5F}); }, kEnd, 1},
      {"picture_header_at_the_very_end", [](BitWriter& w) { WritePictureHeader(w, Picture(3, 1)); }, kEnd, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BitWriter w;
    WriteSequenceHeader(w);
    WriteSequenceExtension(w);
    WriteMpeg2Picture(w, Picture(1, 0));
    c.tail(w);
    ParsedStream s;
    ASSERT_EQ(s.Open(w), kOk);
    EXPECT_EQ(s.p().NextPicture(), c.expected);
    EXPECT_EQ(s.p().status, c.expected);
    EXPECT_EQ(s.h().picture_coding_type, c.typeAfter);
  }
}

TEST(NextPictureTest, TemporalScalableFirstPictureFailsOpen) {
  BitWriter w;
  WriteSequenceHeader(w);
  WriteSequenceExtension(w);
  WritePictureHeader(w);
  WritePictureTemporalScalableExtension(w);
  WriteSliceFiller(w);
  ParsedStream s;
  EXPECT_EQ(s.Open(w), kNotFound);
  EXPECT_EQ(s.p().status, kClosed);
}

TEST(PictureMarkTest, RestoreReturnsToTheMarkedPicture) {
  BitWriter w;
  WriteSequenceHeader(w);
  GopParams g;
  g.minutes = 2;
  WriteGopHeader(w, g);
  WriteMpeg1Picture(w, Picture(1, 5));
  WriteMpeg1Picture(w, Picture(2, 6));
  g.minutes = 3;
  WriteGopHeader(w, g);
  WriteMpeg1Picture(w, Picture(3, 7));
  ParsedStream s;
  ASSERT_EQ(s.Open(w), kOk);
  PictureMark mark;
  s.p().Mark(&mark);
  ASSERT_EQ(s.p().NextPicture(), kOk);
  ASSERT_EQ(s.p().NextPicture(), kOk);
  EXPECT_EQ(s.h().time_code_minutes, 3);
  ASSERT_EQ(s.p().Restore(mark), kOk);
  EXPECT_EQ(s.h().picture_coding_type, 1);
  EXPECT_EQ(s.h().temporal_reference, 5);
  EXPECT_EQ(s.h().time_code_minutes, 2);
  EXPECT_EQ(s.p().pictureCounter, 1);
  EXPECT_EQ(s.p().stream.PeekDword(), 0x101u);
  // Stepping on from the restored picture finds the same pictures again.
  ASSERT_EQ(s.p().NextPicture(), kOk);
  EXPECT_EQ(s.h().temporal_reference, 6);
  EXPECT_EQ(s.p().pictureCounter, 2);

  // Rewind goes back to the first picture of the stream.
  ASSERT_EQ(s.p().Rewind(), kOk);
  EXPECT_EQ(s.h().temporal_reference, 5);
  EXPECT_EQ(s.p().pictureCounter, 1);
  EXPECT_EQ(s.h().time_code_minutes, 2);
}

TEST(PictureMarkTest, AnUnrecordedPositionCannotBeRestored) {
  BitWriter w;
  WriteSequenceHeader(w);
  WriteMpeg1Picture(w);
  ParsedStream s;
  ASSERT_EQ(s.Open(w), kOk);
  PictureMark mark;
  s.p().Mark(&mark);
  mark.pictureSegment.status = kNotFound;
  EXPECT_EQ(s.p().Restore(mark), kEnd);
  EXPECT_EQ(s.p().status, kInvalid);  // the seek's refusal
  mark.pictureSegment.status = 0;
  mark.pictureOffset = mark.pictureSegment.length + 1;
  EXPECT_EQ(s.p().Restore(mark), kEnd);
  // Two bytes before the end: the header there runs out of data, which is "not a picture".
  mark.pictureOffset = mark.pictureSegment.length - 2;
  EXPECT_EQ(s.p().ReparsePicture(mark.pictureSegment, mark.pictureOffset, 0), kNotFound);
}

}  // namespace
}  // namespace framelift
