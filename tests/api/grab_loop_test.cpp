// The exported functions and the grab loop: what reaches the host for refused input, picture
// limits, cancellation and the aspect code.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "framelift.h"
#include "framelift_planes.h"
#include "status.h"
#include "support/corpus_fixture.h"
#include "support/header_writer.h"
#include "support/test_files.h"

namespace framelift_test {
namespace {

// Feeds short hand-written byte rows, fixture streams and one stream built from headers alone to
// the exported Framelift and FrameliftEx, whose handle is either null or a bitmap. Where null
// alone cannot tell why a stream was refused or how far decoding got, the same bytes also go to
// DecodeLastPicture, which reports a status, a reason and a picture count. Tests that follow the
// aspect output seed it with -7, so that a write by the call shows up.
struct RefusedCase {
  const char* what;
  std::vector<uint8_t> stream;
};

TEST(GrabLoop, RefusedInputGivesNullAndLeavesTheAspectAlone) {
  // The transport stream row does hold a sequence start code, 00 00 01 B3 at offset 1, yet must be
  // refused because the stream does not begin with it.
  const RefusedCase cases[] = {
      {"empty", {}},
      {"garbage without start code", {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0}},
      {"transport stream sync byte first", {0x47, 0x00, 0x00, 0x01, 0xB3, 0x16, 0x01, 0x20}},
      {"picture start code first", {0x00, 0x00, 0x01, 0x00, 0x00, 0x0F, 0xFF, 0xF8}},
      {"sequence header cut short", {0x00, 0x00, 0x01, 0xB3, 0x16, 0x01}},
      {"start code prefix only", {0x00, 0x00, 0x01}},
  };
  for (const RefusedCase& c : cases) {
    const std::vector<uint8_t> input = HostBuffer(c.stream);
    int16_t aspect = -7;
    EXPECT_EQ(FrameliftEx(input.data(), static_cast<uint32_t>(c.stream.size()), &aspect), nullptr) << c.what;
    EXPECT_EQ(aspect, -7) << c.what;
    EXPECT_EQ(Framelift(input.data(), static_cast<uint32_t>(c.stream.size())), nullptr) << c.what;
  }
  // With no stream pointer the claimed length of 100 must not lead to a read, and a null aspect
  // pointer must be tolerated on the refusal path too.
  EXPECT_EQ(FrameliftEx(nullptr, 100, nullptr), nullptr);
  EXPECT_EQ(Framelift(nullptr, 0), nullptr);
}

TEST(GrabLoop, LengthOf2GiBOrMoreIsRefusedWithoutReading) {
  const std::vector<uint8_t> stream = Fixture("m1_cif_1pic.m1v");
  const std::vector<uint8_t> input = HostBuffer(stream);
  int16_t aspect = -7;
  // 0x80000000 is the first length that does not fit a signed 32-bit integer, and 0xFFFFFFFF would
  // turn into -1. The buffer holds a decodable stream, so the refusal can only come from the
  // length.
  EXPECT_EQ(FrameliftEx(input.data(), 0x80000000u, &aspect), nullptr);
  EXPECT_EQ(FrameliftEx(input.data(), 0xFFFFFFFFu, &aspect), nullptr);
  EXPECT_EQ(aspect, -7);
}

// A picture beyond the decoder's size cap is refused as too large, not as an unsupported stream.
TEST(GrabLoop, PictureTooLargeHasAStatusAndReasonOfItsOwn) {
  BitWriter w;
  SequenceHeaderParams sequence;
  sequence.horizontal_size = 16;  // with the size extensions: 4096 + 16 by 4096 + 0
  sequence.vertical_size = 0;
  WriteSequenceHeader(w, sequence);
  SequenceExtensionParams extension;
  // Each extension supplies the bits above the 12-bit size in the sequence header, so 1 adds 1 <<
  // 12 = 4096 and the picture becomes 4112 by 4096.
  extension.horizontal_size_extension = 1;
  extension.vertical_size_extension = 1;
  WriteSequenceExtension(w, extension);
  WritePictureHeader(w);
  WritePictureCodingExtension(w);
  // No slice was written, so the verdict has to come from the sizes in the headers.
  WriteSequenceEnd(w);
  const framelift::DecodedPicture picture = framelift::DecodeLastPicture(w.bytes().data(), w.bytes().size());
  EXPECT_FALSE(picture.ok);
  EXPECT_EQ(picture.status, framelift::kTooLarge);
  EXPECT_NE(picture.reason.find("too large"), std::string::npos) << picture.reason;
  const std::vector<uint8_t> input = HostBuffer(w.bytes());
  EXPECT_EQ(Framelift(input.data(), static_cast<uint32_t>(w.bytes().size())), nullptr);
}

TEST(GrabLoop, FrameliftEqualsFrameliftExWithoutAspect) {
  const std::vector<uint8_t> stream = Fixture("m1_cif_1pic.m1v");
  const std::vector<uint8_t> input = HostBuffer(stream);
  void* a = Framelift(input.data(), static_cast<uint32_t>(stream.size()));
  void* b = FrameliftEx(input.data(), static_cast<uint32_t>(stream.size()), nullptr);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  // Fatal on purpose: with unequal sizes the memcmp below could run past the smaller block.
  ASSERT_EQ(GlobalSize(a), GlobalSize(b));
  EXPECT_EQ(std::memcmp(GlobalLock(a), GlobalLock(b), GlobalSize(a)), 0);
  GlobalFree(a);
  GlobalFree(b);
}

TEST(GrabLoop, ThirtyPicturesGiveTheThirtiethAndThirtyOneGiveNull) {
  const std::vector<uint8_t> thirty = Fixture("m1_cif_ipb_30.m1v");
  const framelift::DecodedPicture last = framelift::DecodeLastPicture(thirty.data(), thirty.size());
  ASSERT_TRUE(last.ok) << last.reason;
  EXPECT_EQ(last.picturesDecoded, 30);
  EXPECT_EQ(last.pictureTypes.back(), 'B');  // the B picture decoded last, not the reference after it

  const std::vector<uint8_t> more = Fixture("m1_cif_ipb_31.m1v");
  const std::vector<uint8_t> input = HostBuffer(more);
  int16_t aspect = -7;
  EXPECT_EQ(FrameliftEx(input.data(), static_cast<uint32_t>(more.size()), &aspect), nullptr);
  EXPECT_EQ(aspect, 1);  // reported although no bitmap follows
  const framelift::DecodedPicture none = framelift::DecodeLastPicture(more.data(), more.size());
  EXPECT_FALSE(none.ok);
  // The count stops at 30 of 31: the loop gives up at the limit and reports failure instead of
  // handing out the thirtieth picture.
  EXPECT_EQ(none.picturesDecoded, 30);
}

TEST(GrabLoop, CancelFlagStopsAfterTheFirstPicture) {
  const std::vector<uint8_t> stream = Fixture("m1_sif_ippp.m1v");
  // Set before the call starts, yet one picture still gets decoded, because the flag is not looked
  // at until that picture is done.
  const int32_t cancel = 1;
  const std::vector<uint8_t> input = HostBuffer(stream, &cancel);
  EXPECT_EQ(FrameliftEx(input.data(), static_cast<uint32_t>(stream.size()), nullptr), nullptr);
  const framelift::DecodedPicture picture = framelift::DecodeLastPicture(stream.data(), stream.size(), &cancel);
  EXPECT_FALSE(picture.ok);
  EXPECT_EQ(picture.picturesDecoded, 1);
  EXPECT_EQ(picture.reason, "cancelled");
  // A single-picture stream is cancelled just the same: the flag is read before the next search.
  const std::vector<uint8_t> one = Fixture("m1_cif_1pic.m1v");
  // The temporary host buffer lives until the end of the full expression, so its data stays valid
  // throughout the call.
  EXPECT_EQ(FrameliftEx(HostBuffer(one, &cancel).data(), static_cast<uint32_t>(one.size()), nullptr), nullptr);
}

TEST(GrabLoop, SequenceEndCodeOrPlainEndGiveTheSamePicture) {
  std::vector<uint8_t> stream = Fixture("m1_sif_ippp.m1v");
  // Strip a trailing sequence end code if present, then compare with it appended.
  if (stream.size() >= 4 && stream[stream.size() - 1] == 0xB7 && stream[stream.size() - 2] == 0x01)
    stream.resize(stream.size() - 4);
  std::vector<uint8_t> ended = stream;
  ended.insert(ended.end(), {0x00, 0x00, 0x01, 0xB7});
  const framelift::DecodedPicture a = framelift::DecodeLastPicture(stream.data(), stream.size());
  const framelift::DecodedPicture b = framelift::DecodeLastPicture(ended.data(), ended.size());
  // Both decodes must succeed first, since two failed ones could compare equal below without
  // proving anything.
  ASSERT_TRUE(a.ok) << a.reason;
  ASSERT_TRUE(b.ok) << b.reason;
  EXPECT_EQ(a.picturesDecoded, b.picturesDecoded);
  EXPECT_EQ(a.y, b.y);
}

}  // namespace
}  // namespace framelift_test
