// Intra pictures of encoder-made streams decoded through CVideoParser and CPictureDecoder, compared
// plane by plane with the reference decoder's output.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bitstream/mem_file.h"
#include "decode/decoder_seam.h"
#include "decode/picture_decoder.h"
#include "support/test_files.h"
#include "syntax/video_headers.h"
#include "syntax/video_parser.h"

namespace framelift {
namespace {

struct IntraCase {
  const char* file;
  int width, height;
  uint8_t chromaFormat;
};

const IntraCase kCases[] = {
    {"corpus/m1_cif_1pic.m1v", 352, 288, 1},          // MPEG-1
    {"corpus/first_m2_odd_350x286.m2v", 350, 286, 1},  // sizes not multiples of 16
    {"corpus/first_m2_486i.m2v", 720, 486, 1},         // interlaced: 31 rows rounded to 32
    {"corpus/first_m2_422.m2v", 720, 576, 2},          // 8 blocks per macroblock
};

// PSNR of the top-left width x height samples of a plane of stride `stride` against a packed plane.
double PlanePsnr(const uint8_t* plane, int stride, const uint8_t* reference, int width, int height) {
  std::vector<uint8_t> cropped(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) cropped[static_cast<size_t>(y) * width + x] = plane[y * stride + x];
  }
  return framelift_test::Psnr(cropped.data(), reference, cropped.size());
}

TEST(IntraCorpusTest, FirstPictureMatchesTheReference) {
  for (const IntraCase& c : kCases) {
    SCOPED_TRACE(c.file);
    std::vector<uint8_t> stream, reference;
    ASSERT_TRUE(framelift_test::ReadFile(framelift_test::DataPath(c.file), stream));
    ASSERT_TRUE(framelift_test::ReadFile(framelift_test::DataPath(std::string(c.file) + ".ref.yuv.gz"),
                                         reference));
    // The fragments end right after the last slice, with no start code behind it: the last
    // macroblock is read from the final bytes of the data.
    CVideoParser parser;
    ASSERT_EQ(parser.Open(stream.data(), static_cast<int32_t>(stream.size()), 2048), kOk);
    framelift_test::DecoderSeam decoder;
    ASSERT_EQ(decoder.Decoder().AllocateFrames(&parser, nullptr), kOk);
    decoder.Decoder().RotateFrames(0);
    ASSERT_EQ(parser.Headers()->picture_coding_type, 1);
    ASSERT_EQ(decoder.Decoder().DecodePicture(), kOk);

    const int chromaWidth = (c.width + 1) / 2;
    const int chromaHeight = c.chromaFormat == 1 ? (c.height + 1) / 2 : c.height;
    const size_t lumaSize = static_cast<size_t>(c.width) * c.height;
    const size_t chromaSize = static_cast<size_t>(chromaWidth) * chromaHeight;
    ASSERT_EQ(reference.size(), lumaSize + 2 * chromaSize);
    EXPECT_GE(PlanePsnr(decoder.Store().newRef[0], decoder.Store().lumaWidth, reference.data(), c.width, c.height), 50.0);
    for (int p = 1; p < 3; ++p) {
      EXPECT_GE(PlanePsnr(decoder.Store().newRef[p], decoder.Store().chromaWidth,
                          reference.data() + lumaSize + (p - 1) * chromaSize, chromaWidth, chromaHeight),
                50.0)
          << "plane " << p;
    }
  }
}

}  // namespace
}  // namespace framelift
