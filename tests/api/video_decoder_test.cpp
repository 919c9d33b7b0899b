// CVideoDecoder: opening and reopening, and when stepping to the next picture swaps the references.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/video_decoder.h"
#include "bitstream/mem_file.h"
#include "support/corpus_fixture.h"
#include "support/test_files.h"
#include "syntax/video_headers.h"

namespace framelift {
namespace {

using framelift_test::Fixture;

TEST(VideoDecoder, SecondOpenIsRefusedAndAFailedOpenLeavesItReusable) {
  const std::vector<uint8_t> garbage(64, 0x5A);
  const std::vector<uint8_t> stream = Fixture("m1_cif_1pic.m1v");
  CVideoDecoder decoder;
  EXPECT_NE(decoder.Open(garbage.data(), static_cast<int32_t>(garbage.size()), 2048), kOk);
  EXPECT_EQ(decoder.state, kClosed);
  EXPECT_EQ(decoder.parsers[0], nullptr);

  ASSERT_EQ(decoder.Open(stream.data(), static_cast<int32_t>(stream.size()), 2048), kOk);
  CVideoParser* const parser = decoder.parsers[0].get();
  EXPECT_EQ(decoder.Open(stream.data(), static_cast<int32_t>(stream.size()), 2048), kInvalid);
  EXPECT_EQ(decoder.parsers[0].get(), parser);
  EXPECT_EQ(decoder.state, kOk);
  EXPECT_NE(decoder.Headers(0), nullptr);
  EXPECT_EQ(decoder.Headers(1), nullptr);
  EXPECT_EQ(decoder.parsers[1], nullptr);

  decoder.Close();
  EXPECT_EQ(decoder.state, kClosed);
  EXPECT_EQ(decoder.Headers(0), nullptr);
  ASSERT_EQ(decoder.Open(stream.data(), static_cast<int32_t>(stream.size()), 2048), kOk);
}

// Steps through a stream and checks, for every new picture, that the references moved exactly when
// the picture is an I or P frame or the first field of one.
void ExpectSwapsFollowPictureTypes(const char* name) {
  SCOPED_TRACE(name);
  const std::vector<uint8_t> stream = Fixture(name);
  CVideoDecoder decoder;
  ASSERT_EQ(decoder.Open(stream.data(), static_cast<int32_t>(stream.size()), 2048), kOk);
  int steps = 0;
  for (;;) {
    ASSERT_GE(decoder.DecodePicture(), 0);
    uint8_t* const newBefore = decoder.pictureDecoder.Store().newRef[0];
    uint8_t* const oldBefore = decoder.pictureDecoder.Store().oldRef[0];
    const StatusCode next = decoder.NextPicture();
    if (next != kOk) {
      EXPECT_EQ(next, kEnd);
      // At the end nothing rotates: the stores still hold the picture decoded last.
      EXPECT_EQ(decoder.pictureDecoder.Store().newRef[0], newBefore);
      EXPECT_EQ(decoder.pictureDecoder.Store().oldRef[0], oldBefore);
      break;
    }
    const VideoHeaders& h = *decoder.Headers(0);
    const bool swapExpected = h.picture_coding_type != 3 && *decoder.secondFieldFlags[0] == 0;
    EXPECT_EQ(decoder.pictureDecoder.Store().newRef[0] == oldBefore, swapExpected) << "step " << steps;
    EXPECT_EQ(decoder.pictureDecoder.Store().newRef[0] == newBefore, !swapExpected) << "step " << steps;
    ++steps;
  }
  EXPECT_GT(steps, 0);
}

TEST(VideoDecoder, ReferencesSwapForIAndPFramesButNotForBOrSecondFields) {
  ExpectSwapsFollowPictureTypes("m1_cif_hq.m1v");     // I P B P B P
  ExpectSwapsFollowPictureTypes("me_fields_ipbb.m2v");  // field pairs, the I frame's second field a P field
}

}  // namespace
}  // namespace framelift
