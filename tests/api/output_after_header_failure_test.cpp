// The bitmap after a picture header that cannot be parsed: the grab returns the picture decoded last,
// converted as that picture, whatever the failed header had already overwritten.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "framelift.h"
#include "support/bit_writer.h"
#include "support/header_writer.h"
#include "support/test_files.h"

namespace framelift_test {
namespace {

constexpr uint16_t kWidth = 16;
constexpr uint16_t kHeight = 18;  // 9 chroma rows: an interlaced conversion would drop one

// One intra slice per macroblock row; every luma block has the DC level `lumaDc` (a 5-bit positive
// difference from the reset predictor, 0 for mid-grey), chroma stays mid-grey. `intraCode` is the
// macroblock_type code of an intra macroblock in the picture's type (Tables B-2 to B-4).
void IntraSlices(BitWriter& w, const char* intraCode, uint32_t lumaDc) {
  for (uint32_t row = 1; row <= (kHeight + 15) / 16; ++row) {
    w.StartCode(0x100 + row).Bits(8, 5).Bits(0, 1);
    w.Code("1").Code(intraCode);
    for (int b = 0; b < 4; ++b) {
      if (b == 0 && lumaDc != 0) {
        w.Code("1110").Bits(lumaDc, 5);  // dct_dc_size_luminance 5 and the difference
      } else {
        w.Code("100");  // dct_dc_size_luminance 0
      }
      w.Code("10");  // end of block
    }
    for (int b = 0; b < 2; ++b) w.Code("00").Code("10");  // dct_dc_size_chrominance 0, end of block
  }
}

void Picture(BitWriter& w, uint8_t type, uint16_t temporalReference, uint8_t progressiveFrame) {
  PictureHeaderParams p;
  p.picture_coding_type = type;
  p.temporal_reference = temporalReference;
  WritePictureHeader(w, p);
  PictureCodingExtensionParams e;
  e.progressive_frame = progressiveFrame;
  WritePictureCodingExtension(w, e);
}

struct Bitmap {
  bool ok = false;
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> pixels;  // rows as returned, padding included
};

Bitmap Grab(const std::vector<uint8_t>& stream) {
  const std::vector<uint8_t> input = HostBuffer(stream);
  Bitmap result;
  void* block = FrameliftEx(input.data(), static_cast<uint32_t>(stream.size()), nullptr);
  if (block == nullptr) return result;
  const uint8_t* bytes = static_cast<const uint8_t*>(GlobalLock(block));
  std::memcpy(&result.width, bytes + 4, 4);
  std::memcpy(&result.height, bytes + 8, 4);
  const size_t stride = (result.width * 3 + 3) & ~size_t{3};
  result.pixels.assign(bytes + 40, bytes + 40 + stride * result.height);
  result.ok = true;
  GlobalFree(block);
  return result;
}

// Every pixel byte of a bitmap of kWidth x kHeight equals `value`.
void ExpectUniform(const Bitmap& bitmap, uint8_t value, const std::string& what) {
  ASSERT_TRUE(bitmap.ok) << what;
  EXPECT_EQ(bitmap.width, kWidth) << what;
  EXPECT_EQ(bitmap.height, kHeight) << what << ": converted with the failed header's progressive_frame";
  const size_t stride = (kWidth * 3 + 3) & ~size_t{3};
  size_t wrong = 0;
  for (uint32_t r = 0; r < bitmap.height; ++r)
    for (size_t i = 0; i < kWidth * 3u; ++i) wrong += bitmap.pixels[r * stride + i] != value;
  EXPECT_EQ(wrong, 0u) << what << ": not the picture decoded last";
}

// A picture temporal scalable extension makes the picture header after the last decoded picture
// fail with -9 once picture_coding_type and progressive_frame of that header have been read.
TEST(OutputAfterHeaderFailure, TheLastDecodedPictureIsReturned) {
  struct Case {
    const char* what;
    bool bPictureLast;   // the picture decoded last is a B picture (in auxFrame)
    uint8_t failedType;  // picture_coding_type of the header that fails
  };
  const Case cases[] = {
      {"I picture, then a B header that fails", false, 3},
      {"I picture, then a P header that fails", false, 2},
      {"I and B pictures, then an I header that fails", true, 1},
  };
  for (const Case& c : cases) {
    BitWriter w;
    SequenceHeaderParams s;
    s.horizontal_size = kWidth;
    s.vertical_size = kHeight;
    WriteSequenceHeader(w, s);
    WriteSequenceExtension(w);
    Picture(w, 1, 0, 1);
    IntraSlices(w, "1", 0);  // Y 128: RGB 130
    if (c.bPictureLast) {
      Picture(w, 3, 1, 1);
      IntraSlices(w, "00011", 31);  // Y 159: RGB 167
    }
    Picture(w, c.failedType, 2, 0);
    WritePictureTemporalScalableExtension(w);
    WriteSequenceEnd(w);
    ExpectUniform(Grab(w.bytes()), c.bPictureLast ? 167 : 130, c.what);
  }
}

}  // namespace
}  // namespace framelift_test
