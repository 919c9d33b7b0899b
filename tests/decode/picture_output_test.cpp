// The finished picture as the picture decoder hands it to the output stage: which store, the
// geometry of the first sequence header, and the refusals before any store is read.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "decode/picture_decoder.h"
#include "decode/slice_bench.h"

namespace framelift {
namespace {

using framelift_test::SliceBench;

// The two stores get different luma, so both the view's pointers and the converted pixels show
// which one was used. Type 3 must select auxFrame, and the other types, 4 included, newRef.
TEST(PictureOutputTest, BPictureComesFromAuxFrameOthersFromNewRef) {
  for (const uint8_t type : {1, 2, 3, 4}) {
    SliceBench bench;
    // In 4:4:4 the chroma planes are as large as luma, so the single `plane` size suits all three
    // fills.
    ASSERT_EQ(bench.Allocate(16, 16, true, 3), kOk);
    bench.Picture(type);
    framelift_test::DecoderSeam& d = bench;
    const size_t plane = size_t{d.Store().lumaWidth} * d.Store().lumaHeight;
    for (int p = 0; p < 3; ++p) {
      std::memset(d.Store().newRef[p], p == 0 ? 16 : 128, plane);
      std::memset(d.Store().auxFrame[p], p == 0 ? 235 : 128, plane);
    }
    const DecodedPictureView view = d.Decoder().OutputView();
    for (int p = 0; p < 3; ++p) EXPECT_EQ(type == 3 ? d.Store().auxFrame[p] : d.Store().newRef[p], view.plane[p]);
    // A 54-byte header, then 16 rows of 16 pixels at 3 bytes each: 54 + 48 * 16 = 822.
    std::vector<uint8_t> buffer(54 + 48 * 16);
    uint16_t width, height;
    ASSERT_EQ(int32_t(buffer.size()), d.Decoder().WriteDib(buffer.data(), &width, &height, 5));
    // Byte 54 is the first after the header. With neutral chroma 128, luma 16 converts to 0 and
    // luma 235 to 255.
    EXPECT_EQ(type == 3 ? 255 : 0, buffer[54]) << "picture_coding_type " << int(type);
  }
}

TEST(PictureOutputTest, LaterSequenceHeaderSizesDoNotChangeTheOutput) {
  // The stores and the caller's buffer were sized from the first sequence header; a later one
  // with larger, or other, values must not widen the conversion.
  SliceBench bench;
  ASSERT_EQ(bench.Allocate(48, 32, true, 1, 1), kOk);
  bench.Picture(1);
  framelift_test::DecoderSeam& d = bench;
  // Rows take 48 * 3 = 144 bytes. The 64 extra bytes keep their 0xE7 fill unless a conversion runs
  // past the image, and the whole-buffer comparison below includes them.
  std::vector<uint8_t> expected(54 + 144 * 32 + 64, 0xE7), buffer = expected;
  uint16_t width, height;
  const int32_t size = d.Decoder().WriteDib(expected.data(), &width, &height, 5);
  ASSERT_EQ(54 + 144 * 32, size);
  // Changed only after the first conversion, which serves as the reference. Taken at face value,
  // 4000 pixels would need 12000 bytes a row instead of 144.
  bench.h().horizontal_size = 4000;
  bench.h().vertical_size = 3000;
  bench.h().chroma_format = 3;
  const DecodedPictureView view = d.Decoder().OutputView();
  EXPECT_EQ(48, view.horizontalSize);
  EXPECT_EQ(32, view.verticalSize);
  EXPECT_EQ(1, view.chromaFormat);
  EXPECT_EQ(size, d.Decoder().WriteDib(buffer.data(), &width, &height, 5));
  EXPECT_EQ(expected, buffer);
  d.Decoder().BitmapSize(&width, &height);
  EXPECT_EQ(48, width);
  EXPECT_EQ(32, height);
}

// The buffer holds 64 bytes while a 32x32 picture needs 54 + 96 * 32 = 3126, so the refusal has to
// come before any output. Width and height start at 7 and 9 to show that they are not written
// either.
TEST(PictureOutputTest, RefusalsLeaveTheBufferUntouched) {
  struct Case {
    const char* name;
    bool allocated;
    uint8_t formatCode;
  };
  // The first case uses format code 5, which the tests above convert with, so only the absent
  // stores can cause its refusal.
  for (const Case& c : {Case{"nothing_bound", false, 5}, Case{"format_4", true, 4}, Case{"format_0", true, 0}}) {
    SliceBench bench;
    if (c.allocated) {
      ASSERT_EQ(bench.Allocate(32, 32, true), kOk);
      bench.Picture(1);
    }
    uint8_t buffer[64];
    std::memset(buffer, 0xE7, sizeof buffer);
    uint16_t width = 7, height = 9;
    EXPECT_EQ(0, bench.Decoder().WriteDib(buffer, &width, &height, c.formatCode)) << c.name;
    EXPECT_EQ(kInvalid, bench.Status()) << c.name;
    EXPECT_EQ(7, width);
    EXPECT_EQ(9, height);
    for (uint8_t byte : buffer) ASSERT_EQ(0xE7, byte) << c.name;
  }
}

TEST(PictureOutputTest, OutputPlaneIndexOutOfRange) {
  SliceBench bench;
  ASSERT_EQ(bench.Allocate(16, 16, false), kOk);
  // Planes are numbered 0 to 2, so 3 is the first index past the end. The status is already
  // kInvalid when -1 is tried, so that call is judged by its null result alone.
  EXPECT_EQ(nullptr, bench.Decoder().OutputPlane(3));
  EXPECT_EQ(kInvalid, bench.Status());
  EXPECT_EQ(nullptr, bench.Decoder().OutputPlane(-1));
}

}  // namespace
}  // namespace framelift
