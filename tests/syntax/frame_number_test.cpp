// Frame numbers: the time-code frame count, the temporal-reference window and numbers relative to
// the first picture.
#include <vector>

#include <gtest/gtest.h>

#include "syntax/parser_fixture.h"

namespace framelift {
namespace {

using namespace framelift_test;

// Checks how a picture's frame number is built up. TimeCodeFrames turns the group's time code into
// frames, AbsoluteFrameNumber adds the temporal reference placed near the picture counter, and
// FrameNumber subtracts the number of the first group. The first two are tested by setting fields
// on a bare CVideoParser, the last by stepping through written streams.
TEST(TimeCodeFramesTest, SecondsTimesRatePlusPictures) {
  struct Case {
    const char* name;
    uint8_t drop, hours, minutes, seconds, pictures;
    double rate;
    int32_t expected;
  };
  // Without the drop flag the rate is rounded first: 60 s * 30 + 2 = 1802. With it the exact rate
  // is used and the product truncated: 60 * 29.97 = 1798.2, so 1798 + 2 = 1800. A rate of -1.0
  // adds nothing without the flag but gives 7 - 30 = -23 with it.
  const Case cases[] = {
      {"one_second_at_25", 0, 0, 0, 1, 0, 25.0, 25},
      {"drop_frame_at_29.97", 1, 0, 1, 0, 2, 30000.0 / 1001.0, 1800},  // trunc(60 * 29.97...) + 2
      {"rounded_rate_at_29.97", 0, 0, 1, 0, 2, 30000.0 / 1001.0, 1802},
      {"hours_minutes_seconds_at_24", 0, 1, 2, 3, 4, 24.0, 3723 * 24 + 4},
      {"largest_time_code_at_60", 0, 31, 63, 63, 63, 60.0, (31 * 3600 + 63 * 60 + 63) * 60 + 63},
      {"rate_zero", 0, 1, 0, 0, 7, 0.0, 7},
      {"reserved_rate", 0, 0, 0, 30, 7, -1.0, 7},
      {"reserved_rate_drop_frame", 1, 0, 0, 30, 7, -1.0, 7 - 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CVideoParser p;
    p.headers.drop_frame_flag = c.drop;
    p.headers.time_code_hours = c.hours;
    p.headers.time_code_minutes = c.minutes;
    p.headers.time_code_seconds = c.seconds;
    p.headers.time_code_pictures = c.pictures;
    p.frameRate = c.rate;
    EXPECT_EQ(p.TimeCodeFrames(), c.expected);
  }
}

TEST(AbsoluteFrameNumberTest, CounterPicksThe1024Window) {
  struct Case {
    int32_t counter;
    int16_t temporalReference;
    int32_t expected;
  };
  // The result is the number equal to the temporal reference modulo 1024 that lies nearest the
  // counter. Counter 1030 with reference 3 gives 1027, not 3. The edge is 512 above the counter:
  // from counter 1, 513 stays, while 514 drops to -510.
  const Case cases[] = {
      {1, 0, 0},      {5, 3, 3},         {1, 600, -424},   {1030, 3, 1027},  {1030, 1020, 1020},
      {1, 513, 513},  {1, 514, 514 - 1024}, {1020, 2, 1026}, {2047, 0, 2048}, {0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "counter " << c.counter << " tr " << c.temporalReference);
    CVideoParser p;
    p.frameRate = 25.0;
    p.headers.time_code_seconds = 2;  // adds 50
    p.pictureCounter = c.counter;
    p.headers.temporal_reference = c.temporalReference;
    int32_t number = 0;
    EXPECT_EQ(p.AbsoluteFrameNumber(&number), kOk);
    EXPECT_EQ(number, c.expected + 50);
  }
}

// Frame numbers of every picture of the stream, or INT32_MIN where FrameNumber failed.
std::vector<int32_t> FrameNumbers(ParsedStream& s, const BitWriter& w) {
  std::vector<int32_t> numbers;
  // An empty list means Open failed, which no expected list in these tests matches.
  if (s.Open(w) != kOk) return numbers;
  do {
    int32_t n = -1;
    // A refused number is recorded and stepping goes on, so each list position still matches a
    // picture.
    numbers.push_back(s.p().FrameNumber(&n) == kOk ? n : INT32_MIN);
  } while (s.p().NextPicture() == kOk);
  return numbers;
}

PictureHeaderParams Picture(uint8_t type, uint16_t temporalReference) {
  PictureHeaderParams p;
  p.picture_coding_type = type;
  p.temporal_reference = temporalReference;
  return p;
}

TEST(FrameNumberTest, WithoutGroupOfPicturesTheTemporalReferenceCounts) {
  BitWriter w;
  WriteSequenceHeader(w);
  WriteMpeg1Picture(w, Picture(1, 2));
  WriteMpeg1Picture(w, Picture(3, 0));
  WriteMpeg1Picture(w, Picture(3, 1));
  ParsedStream s;
  EXPECT_EQ(FrameNumbers(s, w), (std::vector<int32_t>{2, 0, 1}));
  EXPECT_EQ(s.p().firstFrameNumber, 0);
  // No group header was written, yet the time code has to count as known, with a base of 0.
  EXPECT_EQ(s.h().timeCodeKnown, 1);
}

TEST(FrameNumberTest, RelativeToTheFirstGroupAndRefusedBeforeIt) {
  BitWriter w;
  WriteSequenceHeader(w);  // 25 frames per second
  GopParams g;
  g.seconds = 10;
  WriteGopHeader(w, g);
  WriteMpeg1Picture(w, Picture(1, 0));
  WriteMpeg1Picture(w, Picture(2, 1));
  g.seconds = 5;  // a group that lies before the first one
  WriteGopHeader(w, g);
  WriteMpeg1Picture(w, Picture(1, 0));
  g.seconds = 20;
  g.pictures = 3;
  WriteGopHeader(w, g);
  WriteMpeg1Picture(w, Picture(1, 1));
  ParsedStream s;
  // The first group starts at 10 * 25 = 250, which becomes the base. The group at 5 s gives 125,
  // below the base, and is refused. The last picture is 20 * 25 + 3 + 1 = 504, so 504 - 250 = 254.
  EXPECT_EQ(FrameNumbers(s, w), (std::vector<int32_t>{0, 1, INT32_MIN, 254}));
  EXPECT_EQ(s.p().firstFrameNumber, 250);
}

TEST(FrameNumberTest, NegativeNumberSetsBadData) {
  BitWriter w;
  WriteSequenceHeader(w);
  WriteMpeg1Picture(w, Picture(1, 600));  // counter 1: window gives 600 - 1024
  ParsedStream s;
  ASSERT_EQ(s.Open(w), kOk);
  int32_t n = 0;
  // The call returns kEnd while the reason, kBadData, is left in the status; the negative number
  // is still stored in n.
  EXPECT_EQ(s.p().FrameNumber(&n), kEnd);
  EXPECT_EQ(s.p().status, kBadData);
  EXPECT_EQ(n, -424);
}

}  // namespace
}  // namespace framelift
