// Colour conversion: every matrix_coefficients row against the direct formula, the reserved codes,
// and the table rows against the luma weights of ISO/IEC 13818-2 Table 6-9.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "output/colour_tables.h"
#include "output/output_fixture.h"

namespace framelift_test {
namespace {

using framelift::YuvToRgbCoefficients;
using framelift::yuvToRgbTable;

// Samples covering the video range, its limits and the values beyond it.
const int kSamples[] = {0, 1, 15, 16, 17, 64, 127, 128, 129, 200, 234, 235, 236, 240, 241, 254, 255};

TEST(ColourConvertTest, EveryMatrixRowMatchesTheFormula) {
  // One 4:4:4 picture per row whose pixels run through every (Y, Cb, Cr) combination of kSamples.
  constexpr int n = sizeof kSamples / sizeof kSamples[0];
  const uint16_t width = n * n, height = n;
  for (int code = 0; code < 8; ++code) {
    OutputPicture picture({width, height, 3, true, 1, 1, uint8_t(code)});
    uint8_t* const* store = picture.Store();
    for (int r = 0; r < height; ++r) {
      for (int x = 0; x < width; ++x) {
        store[0][r * picture.lumaWidth + x] = uint8_t(kSamples[r]);
        store[1][r * picture.chromaWidth + x] = uint8_t(kSamples[x / n]);
        store[2][r * picture.chromaWidth + x] = uint8_t(kSamples[x % n]);
      }
    }
    std::vector<uint8_t> buffer(54 + size_t((3 * width + 3) & ~3) * height);
    uint16_t w, h;
    ASSERT_EQ(int32_t(buffer.size()), picture.WriteDib(buffer.data(), &w, &h, 5));
    const size_t stride = (3 * width + 3) & ~3;
    for (int r = 0; r < height; ++r) {
      const uint8_t* row = buffer.data() + 54 + (height - 1 - r) * stride;
      for (int x = 0; x < width; ++x) {
        const Bgr expected = ReferencePixel(kSamples[r], kSamples[x / n], kSamples[x % n], yuvToRgbTable[code]);
        const Bgr got{row[3 * x], row[3 * x + 1], row[3 * x + 2]};
        ASSERT_EQ(expected, got) << "matrix " << code << " Y " << kSamples[r] << " Cb "
                                 << kSamples[x / n] << " Cr " << kSamples[x % n];
      }
    }
  }
}

TEST(ColourConvertTest, ReservedMatrixCodesUseTheBt709Row) {
  // Codes 8..255 have no row: they convert as code 1 and never read past the table.
  for (const int code : {8, 9, 100, 255}) {
    OutputPicture reserved({24, 16, 1, true, 1, 1, uint8_t(code)}, 7);
    OutputPicture bt709({24, 16, 1, true, 1, 1, 1}, 7);
    std::vector<uint8_t> a(54 + 72 * 16), b(54 + 72 * 16);
    uint16_t w, h;
    ASSERT_EQ(int32_t(a.size()), reserved.WriteDib(a.data(), &w, &h, 5));
    ASSERT_EQ(int32_t(b.size()), bt709.WriteDib(b.data(), &w, &h, 5));
    EXPECT_EQ(a, b) << "matrix_coefficients " << code;
  }
  EXPECT_EQ(&yuvToRgbTable[1], &framelift::YuvToRgbRow(200));
  EXPECT_EQ(&yuvToRgbTable[7], &framelift::YuvToRgbRow(7));
}

// The media layer's door: a code standing in for matrix_coefficients 0 replaces only 0; a signalled
// code (and every reserved one) converts as it does for the bitmap calls.
TEST(ColourConvertTest, AStandInMatrixReplacesOnlyAnUnsignalledOne) {
  struct Case {
    uint8_t signalled, standIn, rowOf;
  };
  const Case cases[] = {
      {0, framelift::kMatrixAsSignalled, 0},  // the bitmap calls: row 0
      {0, 5, 5},                              // no colour description, BT.601 asked for
      {0, 1, 1},
      {1, 5, 1},                              // BT.709 signalled: kept
      {6, 1, 6},                              // SMPTE 170M signalled: kept
      {2, 1, 2},                              // "unspecified" is signalled too
      {200, 5, 200},                          // reserved: converts as code 1 does
  };
  for (const Case& c : cases) {
    // 4:2:0 MPEG-2, interlaced: the packed bitmap through the fast row kernels.
    OutputPicture picture({64, 32, 1, true, 0, 1, c.signalled}, 11);
    OutputPicture expected({64, 32, 1, true, 0, 1, c.rowOf}, 11);
    std::vector<uint8_t> got(40 + 192 * 32), want(40 + 192 * 32);
    uint16_t w, h;
    ASSERT_EQ(int32_t(got.size()), picture.WritePackedDib(got.data(), &w, &h, c.standIn));
    ASSERT_EQ(int32_t(want.size()),
              expected.WritePackedDib(want.data(), &w, &h, framelift::kMatrixAsSignalled));
    EXPECT_EQ(got, want) << "matrix_coefficients " << int(c.signalled) << ", stand-in " << int(c.standIn);
    EXPECT_EQ(framelift::ConversionMatrix(c.signalled, c.standIn), c.rowOf);
  }
}

TEST(ColourTablesTest, RowsFollowFromTheLumaWeights) {
  // crv = 2(1-Kr), cbu = 2(1-Kb), cgu = 2Kb(1-Kb)/Kg, cgv = 2Kr(1-Kr)/Kg, scaled by 255/224 for
  // the 16..240 chroma range and by 65536. The BT.709 rows (0 and 1) carry slightly rounded values,
  // hence the tolerance of a few parts in 10^4.
  struct Weights {
    int code;
    double kr, kb;
  };
  const Weights weights[] = {{0, 0.2126, 0.0722}, {1, 0.2126, 0.0722}, {2, 0.299, 0.114},
                             {3, 0.299, 0.114},   {4, 0.30, 0.11},      {5, 0.299, 0.114},
                             {6, 0.299, 0.114},   {7, 0.212, 0.087}};
  for (const Weights& w : weights) {
    const double scale = 65536.0 * 255.0 / 224.0;
    const double kg = 1.0 - w.kr - w.kb;
    const YuvToRgbCoefficients& row = yuvToRgbTable[w.code];
    const double tolerance = 25;
    EXPECT_NEAR(scale * 2 * (1 - w.kr), row.crv, tolerance) << w.code;
    EXPECT_NEAR(scale * 2 * (1 - w.kb), row.cbu, tolerance) << w.code;
    EXPECT_NEAR(scale * 2 * w.kb * (1 - w.kb) / kg, row.cgu, tolerance) << w.code;
    EXPECT_NEAR(scale * 2 * w.kr * (1 - w.kr) / kg, row.cgv, tolerance) << w.code;
  }
}

}  // namespace
}  // namespace framelift_test
