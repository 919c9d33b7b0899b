// Encoder-made streams: sequence values after Open and the picture types met while stepping.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/test_files.h"
#include "syntax/parser_fixture.h"

namespace framelift {
namespace {

// Checks the parser against encoder-made streams listed in a table. Each row is opened in a fresh
// ParsedStream, its sequence values are compared, and NextPicture then steps through the pictures
// while one letter per picture is gathered for comparison with codingTypes. Rows of field pictures
// also check that first and second fields alternate. A program stream has to parse like the
// elementary streams, while a transport stream has to be refused by Open.
struct CorpusCase {
  const char* file;
  int width;
  int height;
  int aspect;
  int chromaFormat;
  int mpeg2;
  int matrixCoefficients;
  const char* codingTypes;  // bitstream order
  bool fields;              // every picture a field picture, in pairs
};

const CorpusCase kCases[] = {
    {"corpus/m1_cif_1pic.m1v", 352, 288, 1, 1, 0, 5, "I", false},
    {"corpus/m2_odd_350x286.m2v", 350, 286, 1, 1, 1, 0, "IPBBPB", false},
    {"corpus/me_fields_ipbb.m2v", 352, 288, 2, 1, 1, 0, "IPPPBBBBPPBBBB", true},
    {"corpus/m2_ps.mpg", 720, 576, 1, 1, 1, 0, "IPBBPBBP", false},  // program stream bytes
};

TEST(CorpusHeadersTest, SizesAspectAndPictureTypes) {
  for (const CorpusCase& c : kCases) {
    SCOPED_TRACE(c.file);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(framelift_test::ReadFile(framelift_test::DataPath(c.file), bytes));
    framelift_test::ParsedStream s;
    ASSERT_EQ(s.Open(bytes), kOk);
    EXPECT_EQ(s.h().horizontal_size, c.width);
    EXPECT_EQ(s.h().vertical_size, c.height);
    EXPECT_EQ(s.h().aspect_ratio_information, c.aspect);
    EXPECT_EQ(s.h().chroma_format, c.chromaFormat);
    EXPECT_EQ(s.p().IsMpeg2(), c.mpeg2);
    EXPECT_EQ(s.h().matrix_coefficients, c.matrixCoefficients);

    std::string types;
    int index = 0;
    // Open already stands on the first picture, so the body runs once before the first
    // NextPicture.
    do {
      // Types 1, 2 and 3 pick I, P and B; the blank fills index 0.
      types += " IPBD"[s.h().picture_coding_type & 3];
      if (c.fields) {
        EXPECT_NE(s.h().picture_structure, 3) << index;
        EXPECT_EQ(s.p().secondField, index & 1) << index;
      } else {
        EXPECT_EQ(s.h().picture_structure, 3) << index;
      }
      int32_t number = -1;
      EXPECT_EQ(s.p().FrameNumber(&number), kOk) << index;
      ++index;
    } while (s.p().NextPicture() == kOk);
    EXPECT_EQ(types, c.codingTypes);
    // The loop stops on any result but kOk, so the status is what tells the end of the stream from
    // a parse error.
    EXPECT_EQ(s.p().status, kEnd);
  }
}

TEST(CorpusHeadersTest, TransportStreamIsRefused) {
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(framelift_test::ReadFile(framelift_test::DataPath("corpus/m2_ts.ts"), bytes));
  framelift_test::ParsedStream s;
  EXPECT_EQ(s.Open(bytes), kUnsupported);
}

}  // namespace
}  // namespace framelift
