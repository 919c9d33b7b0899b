// The bitmap writer: header bytes, row layout and padding, geometry per chroma format and frame
// type, store choice, failures that leave the buffer untouched, and no write past the bitmap.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "output/output_fixture.h"

namespace framelift_test {
namespace {

using framelift::kInvalid;
using framelift::kOk;
using framelift::kUnsupported;
using framelift::DspPath;

// The top byte is widened to unsigned before its shift, because a value of 0x80 or more shifted
// left by 24 as a signed int would reach the sign bit.
uint32_t Le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }

// The guard value is nonzero, so header fields and row padding that must be zero pass only if the
// writer stores the zeros itself.
constexpr uint8_t kGuard = 0xE7;
constexpr size_t kGuardBytes = 64;

// The caller's buffer of the grab loop for the picture's size, followed by guard bytes.
std::vector<uint8_t> GrabBuffer(const PictureSetup& s) {
  // For 352x288 this gives 354 * 290 * 3 + 4096 + 64 = 312140 bytes, while the bitmap takes 54 +
  // 1056 * 288 = 304182. The 7958 bytes left over must keep the guard value.
  return std::vector<uint8_t>((s.width + 2) * (s.height + 2) * 3 + 4096 + kGuardBytes, kGuard);
}

struct GeometryCase {
  const char* name;
  PictureSetup setup;
  uint16_t width, height;
  // Bytes per row after rounding up to a multiple of four: 350 pixels take 1050 bytes, stored as
  // 1052.
  uint32_t rowStride;
};

// Width is rounded down to even unless chroma is 4:4:4. For 4:2:0 the height is twice the chroma
// row count, and interlaced frames first round that count down to even so both fields have equally
// many rows: 486 / 2 = 243 becomes 242, giving 484. A height of 2 leaves one chroma row, rounded
// to none, so only headers are written.
const GeometryCase kGeometry[] = {
    {"cif_mpeg1", {352, 288, 1, false, 1, 1, 5}, 352, 288, 1056},
    {"odd_width_padding", {350, 286, 1, false, 1, 2, 5}, 350, 286, 1052},
    {"odd_width_drops_last_column", {351, 286, 1, false, 1, 1, 5}, 350, 286, 1052},
    {"odd_height_progressive", {350, 287, 1, false, 1, 1, 5}, 350, 286, 1052},
    {"interlaced_486", {720, 486, 1, true, 0, 1, 1}, 720, 484, 2160},
    {"progressive_486", {720, 486, 1, true, 1, 1, 1}, 720, 486, 2160},
    {"interlaced_b_picture", {46, 30, 1, true, 0, 3, 0}, 46, 28, 140},
    {"chroma_422", {351, 287, 2, true, 0, 1, 6}, 350, 287, 1052},
    {"chroma_444_keeps_odd_sizes", {351, 287, 3, true, 1, 2, 7}, 351, 287, 1056},
    {"chroma_444_1x1", {1, 1, 3, true, 1, 1, 1}, 1, 1, 4},
    {"chroma_420_1x1_is_empty", {1, 1, 1, false, 1, 1, 5}, 0, 0, 0},
    {"chroma_420_interlaced_2x2_is_empty", {2, 2, 1, true, 0, 1, 1}, 2, 0, 8},
    {"chroma_422_1x3", {1, 3, 2, true, 1, 1, 1}, 0, 3, 0},
};

// GoogleTest finds this overload by argument type and prints the case name in messages instead of
// the raw bytes of the struct.
void PrintTo(const GeometryCase& c, std::ostream* os) { *os << c.name; }

class GeometryTest : public ::testing::TestWithParam<GeometryCase> {};

void CheckBitmap(const GeometryCase& c);

// The checks sit in a separate function because a failed ASSERT returns only from the function it
// is in. The loop then goes on to the next path, and the forced path is still reset at the end for
// the tests that follow.
TEST_P(GeometryTest, WritesHeadersAndRowsOfTheReferenceBitmap) {
  const GeometryCase& c = GetParam();
  for (const DspPath path : AvailableOutputPaths()) {
    SCOPED_TRACE(KernelsOf(path)->name);
    framelift::ForceDspPath(path);
    CheckBitmap(c);
  }
  framelift::ForceDspPath(DspPath::kBest);
}

void CheckBitmap(const GeometryCase& c) {
  OutputPicture picture(c.setup);
  std::vector<uint8_t> buffer = GrabBuffer(c.setup);
  // Starting from 0xFFFF, which no case expects, shows that the writer stores the size even when
  // the result is 0.
  uint16_t width = 0xFFFF, height = 0xFFFF;
  const int32_t written = picture.WriteDib(buffer.data(), &width, &height, 5);

  const uint32_t image = c.rowStride * c.height;
  // This has to be fatal: the guard loop at the end starts at the returned size, so a wrong count
  // would make it meaningless.
  ASSERT_EQ(int32_t(54 + image), written);
  EXPECT_EQ(c.width, width);
  EXPECT_EQ(c.height, height);
  EXPECT_EQ(kOk, picture.status);  // unchanged on success
  const uint8_t* b = buffer.data();
  EXPECT_EQ('B', b[0]);
  EXPECT_EQ('M', b[1]);
  EXPECT_EQ(54 + image, Le32(b + 2));
  EXPECT_EQ(0u, Le32(b + 6));
  EXPECT_EQ(54u, Le32(b + 10));
  EXPECT_EQ(40u, Le32(b + 14));
  EXPECT_EQ(c.width, Le32(b + 18));
  // A positive height means the rows are stored bottom-up, so the reference puts picture row 0
  // last.
  EXPECT_EQ(c.height, Le32(b + 22));
  EXPECT_EQ(0x00180001u, Le32(b + 26));  // biPlanes 1, biBitCount 24
  EXPECT_EQ(0u, Le32(b + 30));
  EXPECT_EQ(image, Le32(b + 34));
  EXPECT_EQ(200u, Le32(b + 38));
  EXPECT_EQ(200u, Le32(b + 42));
  EXPECT_EQ(0u, Le32(b + 46));
  EXPECT_EQ(0u, Le32(b + 50));

  const std::vector<uint8_t> expected = ReferenceBitmap(picture);
  // The sizes must agree before the comparison below, which reads as many bytes from the buffer as
  // the reference holds.
  ASSERT_EQ(expected.size(), size_t(written));
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), buffer.begin())) << "pixel rows differ";
  for (size_t i = size_t(written); i < buffer.size(); ++i) ASSERT_EQ(kGuard, buffer[i]) << "byte " << i;
}

// Case names become part of the test names, so they must be unique and use only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Pictures, GeometryTest, ::testing::ValuesIn(kGeometry),
                         [](const ::testing::TestParamInfo<GeometryCase>& info) { return info.param.name; });

TEST(DibWriterTest, NeverWritesPastTheBitmap) {
  // An exactly sized heap block: ASan reports any write beyond the computed size.
  for (const GeometryCase& c : kGeometry) {
    OutputPicture picture(c.setup);
    const size_t size = 54 + size_t(c.rowStride) * c.height;
    std::unique_ptr<uint8_t[]> exact(new uint8_t[size]);
    uint16_t width, height;
    EXPECT_EQ(int32_t(size), picture.WriteDib(exact.get(), &width, &height, 5)) << c.name;
  }
}

TEST(DibWriterTest, PackedDibIsTheBitmapWithoutItsFileHeader) {
  // What the host receives, written in place: WriteDib's bytes from offset 14, nothing beyond.
  for (const GeometryCase& c : kGeometry) {
    OutputPicture picture(c.setup);
    std::vector<uint8_t> full = GrabBuffer(c.setup), packed = GrabBuffer(c.setup);
    uint16_t width, height, packedWidth = 0, packedHeight = 0;
    const int32_t written = picture.WriteDib(full.data(), &width, &height, 5);
    // The packed form starts at the 40-byte info header, so its count is 14 lower: an empty
    // picture gives 54 and 40.
    ASSERT_EQ(written - 14, picture.WritePackedDib(packed.data(), &packedWidth, &packedHeight, framelift::kMatrixAsSignalled)) << c.name;
    EXPECT_EQ(width, packedWidth);
    EXPECT_EQ(height, packedHeight);
    EXPECT_TRUE(std::equal(full.begin() + 14, full.begin() + written, packed.begin())) << c.name;
    for (size_t i = size_t(written - 14); i < packed.size(); ++i) ASSERT_EQ(kGuard, packed[i]) << c.name;
  }
}

TEST(DibWriterTest, KnownSamplesGiveKnownColours) {
  struct Case {
    uint8_t y;
    int expected;
  };
  // With both chroma planes at 128 the colour terms vanish and blue, green and red are equal. Y
  // 128 gives (76309 * 112 + 32768) >> 16 = 130; Y 0 and Y 255 fall outside the range and are
  // clipped to 0 and 255.
  for (const Case c : {Case{16, 0}, Case{235, 255}, Case{128, 130}, Case{0, 0}, Case{255, 255}}) {
    // The flag switches the horizontal chroma filter, and the matrix changes with it. Each
    // filter's taps add up to 256, so flat chroma must stay at 128 either way.
    for (const bool mpeg2 : {false, true}) {
      OutputPicture picture({32, 16, 1, mpeg2, 1, 1, uint8_t(mpeg2 ? 0 : 5)});
      picture.Fill(0, c.y);
      picture.Fill(1, 128);
      picture.Fill(2, 128);
      std::vector<uint8_t> buffer = GrabBuffer({32, 16, 1, mpeg2, 1, 1, 0});
      uint16_t width, height;
      ASSERT_GT(picture.WriteDib(buffer.data(), &width, &height, 5), 0);
      // 32 pixels take 96 bytes, already a multiple of four, so the rows have no padding and each
      // byte checked is a colour sample.
      for (int i = 54; i < 54 + 32 * 16 * 3; ++i) ASSERT_EQ(c.expected, buffer[i]) << "Y " << int(c.y);
    }
  }
}

TEST(DibWriterTest, FailuresLeaveTheBufferUntouched) {
  struct Case {
    const char* name;
    uint8_t formatCode;
    uint8_t codedChromaFormat;
    int32_t status;
  };
  const Case cases[] = {
      {"format_4", 4, 1, kInvalid},
      {"format_0", 0, 1, kInvalid},
      {"reserved_chroma_format", 5, 0, kUnsupported},
      {"chroma_format_4", 5, 4, kUnsupported},
  };
  for (const Case& c : cases) {
    OutputPicture picture({32, 32, 1, true, 1, 1, 1});
    // Changed after construction, so the planes keep their valid 4:2:0 layout and only the format
    // value in the view is wrong.
    picture.setup.chromaFormat = c.codedChromaFormat;
    std::vector<uint8_t> buffer = GrabBuffer({32, 32, 1, true, 1, 1, 1});
    uint16_t width = 7, height = 9;
    EXPECT_EQ(0, picture.WriteDib(buffer.data(), &width, &height, c.formatCode)) << c.name;
    EXPECT_EQ(c.status, picture.status) << c.name;
    EXPECT_EQ(7, width);
    EXPECT_EQ(9, height);
    for (uint8_t byte : buffer) ASSERT_EQ(kGuard, byte) << c.name;
  }
}

TEST(DibWriterTest, RefusesAViewWithoutPlanes) {
  // A decoder without frame stores gives a view without planes.
  framelift::OutputScratch scratch;
  uint8_t buffer[64];
  std::memset(buffer, kGuard, sizeof buffer);
  uint16_t width = 7, height = 9;
  // Each plane is removed in turn. The status starts at kOk every time, so an earlier refusal
  // cannot satisfy a later check, while the buffer and sizes are shared and checked once after the
  // loop.
  for (int missing = 0; missing < 3; ++missing) {
    OutputPicture picture({16, 16, 1, false, 1, 1, 5});
    framelift::DecodedPictureView view = picture.View();
    view.plane[missing] = nullptr;
    framelift::StatusCode status = kOk;
    EXPECT_EQ(0, framelift::WriteDib(view, scratch, buffer, &width, &height, 5, status)) << missing;
    EXPECT_EQ(kInvalid, status);
  }
  EXPECT_EQ(7, width);
  for (uint8_t byte : buffer) ASSERT_EQ(kGuard, byte);
}

TEST(DibWriterTest, RepeatedCallsReuseScratchAndGiveTheSameBitmap) {
  const PictureSetup setup{64, 48, 1, false, 1, 1, 5};
  OutputPicture picture(setup);
  std::vector<uint8_t> first = GrabBuffer(setup), second = GrabBuffer(setup);
  uint16_t width, height;
  const int32_t size = picture.WriteDib(first.data(), &width, &height, 5);
  ASSERT_GT(size, 0);
  uint8_t* const rows = picture.scratch.scratchPlane[0];
  EXPECT_NE(nullptr, rows);
  EXPECT_EQ(size, picture.WriteDib(second.data(), &width, &height, 5));
  EXPECT_EQ(first, second);
  EXPECT_EQ(rows, picture.scratch.scratchPlane[0]);
  // The frame stores are not touched.
  OutputPicture fresh(setup);
  // The fresh picture uses the same default seed and so holds the same samples; a difference would
  // mean the conversions wrote into their source planes.
  for (int p = 0; p < 3; ++p)
    EXPECT_EQ(0, std::memcmp(fresh.Store()[p], picture.Store()[p], picture.PlaneSize(p)));
}

TEST(DibWriterTest, ScratchIsAFewRowsNotPlanes) {
  // 4:2:0 and 4:2:2 filter a row at a time: one block of row buffers, far smaller than a plane;
  // 4:4:4 needs none.
  for (const uint8_t format : {1, 2, 3}) {
    OutputPicture picture({720, 576, format, true, 1, 1, 1});
    std::vector<uint8_t> buffer = GrabBuffer({720, 576, format, true, 1, 1, 1});
    uint16_t width, height;
    ASSERT_GT(picture.WriteDib(buffer.data(), &width, &height, 5), 0);
    EXPECT_EQ(format != 3, picture.scratch.scratchPlane[0] != nullptr);
    // The limit is 5760 bytes, against 360 * 288 = 103680 for one 4:2:0 chroma plane of this
    // picture.
    EXPECT_LE(picture.scratch.scratchSize[0], 8 * 720);
    EXPECT_EQ(nullptr, picture.scratch.scratchPlane[1]);
    EXPECT_EQ(nullptr, picture.scratch.scratchPlane[2]);
  }
}

TEST(EnsureScratchTest, OnlyGrows) {
  framelift::OutputScratch scratch;
  // Starting from a value other than kOk makes it visible if a successful call writes the status.
  framelift::StatusCode status = framelift::kClosed;
  EXPECT_EQ(1, framelift::EnsureScratch(scratch, 1, 100, status));
  uint8_t* plane = scratch.scratchPlane[1];
  ASSERT_NE(nullptr, plane);
  EXPECT_EQ(100, scratch.scratchSize[1]);
  EXPECT_EQ(1, framelift::EnsureScratch(scratch, 1, 40, status));
  EXPECT_EQ(plane, scratch.scratchPlane[1]);
  EXPECT_EQ(100, scratch.scratchSize[1]);
  // One byte over the current size must grow the plane. The pointer is not compared here, since
  // growing may move the block.
  EXPECT_EQ(1, framelift::EnsureScratch(scratch, 1, 101, status));
  EXPECT_EQ(101, scratch.scratchSize[1]);
  EXPECT_EQ(nullptr, scratch.scratchPlane[0]);
  EXPECT_EQ(framelift::kClosed, status);  // written on failure only
  // The scratch planes have indices 0 to 2, so index 3 must be refused with a return of 0.
  EXPECT_EQ(0, framelift::EnsureScratch(scratch, 3, 1, status));
  EXPECT_EQ(kInvalid, status);
}

}  // namespace
}  // namespace framelift_test
