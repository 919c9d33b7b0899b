// The first picture of each corpus stream decoded at 1/2, 1/4 and 1/8 of its size against the same
// picture decoded at full size and box-filtered: its planes and its bitmap, as PSNR, with floors
// under the worst measured; and the pictures that are not intra throughout refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "api/grab_report.h"
#include "api/reduced_picture.h"
#include "api/video_decoder.h"
#include "output/colour_tables.h"
#include "conformance/corpus_cases.h"
#include "decode/slice_bench.h"
#include "support/bit_writer.h"
#include "support/corpus_fixture.h"
#include "support/field_pair_stream.h"
#include "support/header_writer.h"
#include "support/macroblock_writer.h"
#include "support/test_files.h"
#include "support/xorshift.h"
#include "syntax/picture_coding.h"
#include "syntax/video_headers.h"

namespace framelift {
namespace {

// The first frame at full size: its planes (frame pitch) and its packed bitmap. False when it is
// not intra throughout.
struct FullPicture {
  std::vector<uint8_t> planes[3];
  int pitch[3] = {};
  std::vector<uint8_t> dib;
  uint16_t width = 0, height = 0;
};

// `status`, when not null, receives the first failing status of opening and decoding (kOk if none)
// and no failure is expected.
bool DecodeFirstFrame(const std::vector<uint8_t>& stream, FullPicture& full, StatusCode* status = nullptr) {
  CVideoDecoder decoder;
  StatusCode result = decoder.Open(stream.data(), static_cast<int32_t>(stream.size()), grabRingSize);
  if (status != nullptr) *status = result;
  if (result != kOk) return false;
  const VideoHeaders& h = *decoder.Headers(0);
  bool intra = h.picture_coding_type == kIntraCoded;
  if (!intra) return false;
  result = decoder.DecodePicture();
  if (status != nullptr) *status = result < 0 ? result : kOk;
  if (status == nullptr) {
    EXPECT_GE(result, 0);
  }
  if (result < 0) return intra;
  if (h.picture_structure != kFramePicture) {
    result = decoder.NextPicture();
    if (result != kOk || *decoder.secondFieldFlags[0] == 0) return false;
    intra = intra && h.picture_coding_type == kIntraCoded;
    if (!intra) return false;
    result = decoder.DecodePicture();
    if (status != nullptr) *status = result < 0 ? result : kOk;
    if (status == nullptr) {
      EXPECT_GE(result, 0);
    }
    if (result < 0) return intra;
  }
  CPictureDecoder& d = decoder.pictureDecoder;
  const int widths[3] = {d.Store().lumaWidth, d.Store().chromaWidth, d.Store().chromaWidth};
  const int heights[3] = {d.Store().lumaHeight, d.Store().chromaHeight, d.Store().chromaHeight};
  for (int p = 0; p < 3; ++p) {
    const uint8_t* plane = d.OutputPlane(p);
    full.planes[p].assign(plane, plane + static_cast<size_t>(widths[p]) * heights[p]);
    full.pitch[p] = widths[p];
  }
  full.dib.resize(40 + (static_cast<size_t>(d.Store().lumaWidth) * 3 + 4) * d.Store().lumaHeight);
  EXPECT_GT(decoder.WritePackedDib(full.dib.data(), &full.width, &full.height, kMatrixAsSignalled), 0);
  return intra;
}

// PSNR of `w` x `h` reduced samples against factor x factor box means of the full samples.
double PlanePsnr(const uint8_t* reduced, int reducedPitch, const uint8_t* full, int fullPitch, int w, int h,
                 int factor) {
  double error = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      int sum = 0;
      for (int j = 0; j < factor; ++j)
        for (int i = 0; i < factor; ++i) sum += full[(factor * y + j) * fullPitch + factor * x + i];
      const double mean = static_cast<double>(sum) / (factor * factor);
      const double e = reduced[y * reducedPitch + x] - mean;
      error += e * e;
    }
  return framelift_test::PsnrOfSquaredError(error, static_cast<double>(w) * h);
}

// The same over the bitmaps' B, G, R samples (rows bottom-up, padded to 4 bytes).
double BitmapPsnr(const ReducedPicture& reduced, const FullPicture& full, int factor) {
  const int w = std::min<int>(reduced.width, full.width / factor);
  const int h = std::min<int>(reduced.height, full.height / factor);
  const int reducedStride = (reduced.width * 3 + 3) & ~3, fullStride = (full.width * 3 + 3) & ~3;
  double error = 0;
  for (int y = 0; y < h; ++y)  // from the top row
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 3; ++c) {
        int sum = 0;
        for (int j = 0; j < factor; ++j)
          for (int i = 0; i < factor; ++i)
            sum += full.dib[40 + static_cast<size_t>(full.height - 1 - (factor * y + j)) * fullStride + 3 * (factor * x + i) + c];
        const double mean = static_cast<double>(sum) / (factor * factor);
        const double e = reduced.dib[40 + static_cast<size_t>(reduced.height - 1 - y) * reducedStride + 3 * x + c] - mean;
        error += e * e;
      }
  return framelift_test::PsnrOfSquaredError(error, 3.0 * w * h);
}

// Worst over the corpus, per factor (2, 4, 8): luma, chroma, bitmap.
// Floors a little under the worst measured (docs/reduced_idct.md); the bitmap's are lower because
// the fixtures' saturated colour bars clip in RGB, where a box mean of clipped samples and a clipped
// sample of box means differ.
constexpr double kLumaFloor[3] = {39.5, 40.5, 57.5};
constexpr double kChromaFloor[3] = {35.0, 35.0, 58.0};
constexpr double kBitmapFloor[3] = {27.0, 24.0, 20.5};
// Damaged pictures: the same floor as the clean ones' worst (slices abandoned alike).
constexpr double kDamagedLumaFloor = 38.0;

TEST(ReducedPictureTest, FirstPicturesAgainstTheFullSizeBoxFiltered) {
  double worst[3][3] = {{99, 99, 99}, {99, 99, 99}, {99, 99, 99}};
  int compared = 0, refused = 0;
  for (const framelift_test::CorpusCase& c : framelift_test::kCorpusCases) {
    if (!c.expectBitmap) continue;
    const std::vector<uint8_t> stream = framelift_test::Fixture(c.name);
    FullPicture full;
    const bool intra = DecodeFirstFrame(stream, full);
    for (int shift = 1; shift <= 3; ++shift) {
      const int factor = 1 << shift;
      ReducedPicture reduced;
      const StatusCode status = DecodeReducedIntra(stream.data(), static_cast<int32_t>(stream.size()), factor, reduced);
      if (!intra) {
        EXPECT_EQ(status, kUnsupported) << c.name;
        refused += shift == 1;
        continue;
      }
      ASSERT_EQ(status, kOk) << c.name << " factor " << factor;
      ++compared;
      EXPECT_EQ(reduced.info.horizontalSize, c.width) << c.name;
      EXPECT_EQ(reduced.info.verticalSize, c.height) << c.name;
      EXPECT_EQ(reduced.info.chromaFormat, c.chromaFormat) << c.name;
      // The whole picture, rounded up to whole boxes (and to even widths, as at full size, for
      // up-sampled chroma).
      const int covering = (c.width + factor - 1) / factor;
      EXPECT_EQ(reduced.width, c.chromaFormat == 3 ? covering : covering & ~1) << c.name;
      const int cw = c.chromaFormat == 3 ? c.width : c.width / 2;
      const int ch = c.chromaFormat == 1 ? c.height / 2 : c.height;
      const double y = PlanePsnr(reduced.planes[0].get(), reduced.planeWidth[0], full.planes[0].data(), full.pitch[0],
                                 c.width / factor, c.height / factor, factor);
      const double cb = PlanePsnr(reduced.planes[1].get(), reduced.planeWidth[1], full.planes[1].data(), full.pitch[1],
                                  cw / factor, ch / factor, factor);
      const double cr = PlanePsnr(reduced.planes[2].get(), reduced.planeWidth[2], full.planes[2].data(), full.pitch[2],
                                  cw / factor, ch / factor, factor);
      const double rgb = BitmapPsnr(reduced, full, factor);
      std::printf("%-28s factor %d: Y %.1f dB, Cb %.1f dB, Cr %.1f dB, bitmap %.1f dB\n", c.name, factor, y, cb, cr, rgb);
      EXPECT_GE(y, kLumaFloor[shift - 1]) << c.name << " factor " << factor;
      EXPECT_GE(std::min(cb, cr), kChromaFloor[shift - 1]) << c.name << " factor " << factor;
      EXPECT_GE(rgb, kBitmapFloor[shift - 1]) << c.name << " factor " << factor;
      worst[shift - 1][0] = std::min(worst[shift - 1][0], y);
      worst[shift - 1][1] = std::min(worst[shift - 1][1], std::min(cb, cr));
      worst[shift - 1][2] = std::min(worst[shift - 1][2], rgb);
    }
  }
  for (int s = 0; s < 3; ++s)
    std::printf("worst, factor %d: Y %.1f dB, chroma %.1f dB, bitmap %.1f dB\n", 2 << s, worst[s][0], worst[s][1], worst[s][2]);
  EXPECT_GT(compared, 0);
  EXPECT_GT(refused, 0);  // the field streams begin with an I field and a P field
}

// Damaged copies of intra first pictures (bytes changed, or the stream cut short): the reduced
// decode reads every code as the full-size decode does, so it reports the same status, abandons
// the same slices and leaves the same macroblocks black; its luma stays as close to the full
// decode's box means as for clean pictures.
TEST(ReducedPictureTest, DamagedStreamsGiveTheFullDecodesStatusAndPicture) {
  uint32_t state = 0xC0FFEEu;
  double worst = 99;
  int failures = 0;
  for (const char* name : {"first_m2_1080_30.m2v", "first_m2_422.m2v", "first_m2_576i_frame.m2v", "m1_cif_1pic.m1v",
                           "first_m2_odd_350x286.m2v", "me_frames444.m2v", "first_m2_tools.m2v"}) {
    const std::vector<uint8_t> clean = framelift_test::Fixture(name);
    for (int trial = 0; trial < 40; ++trial) {
      std::vector<uint8_t> stream = clean;
      if (trial % 8 == 7) {
        stream.resize(framelift_test::Next(state) % 64);  // inside the headers
      } else if (trial % 4 == 3) {
        stream.resize(64 + framelift_test::Next(state) % (stream.size() - 64));
      } else {
        for (int k = 0; k < 1 + trial % 5; ++k) {
          const size_t at = 64 + framelift_test::Next(state) % (stream.size() - 64);
          stream[at] = static_cast<uint8_t>(framelift_test::Next(state));
        }
      }
      FullPicture full;
      StatusCode fullStatus = kOk;
      const bool intra = DecodeFirstFrame(stream, full, &fullStatus);
      for (const int factor : {2, 8}) {
        ReducedPicture reduced;
        const StatusCode status = DecodeReducedIntra(stream.data(), static_cast<int32_t>(stream.size()), factor, reduced);
        if (fullStatus != kOk || !intra) {
          if (fullStatus != kOk) {
            EXPECT_EQ(status, fullStatus) << name << " trial " << trial << " factor " << factor;
            failures += factor == 2;
          }
          continue;
        }
        ASSERT_EQ(status, kOk) << name << " trial " << trial << " factor " << factor;
        const double y = PlanePsnr(reduced.planes[0].get(), reduced.planeWidth[0], full.planes[0].data(), full.pitch[0],
                                   reduced.info.horizontalSize / factor, reduced.info.verticalSize / factor, factor);
        EXPECT_GE(y, kDamagedLumaFloor) << name << " trial " << trial << " factor " << factor;
        worst = std::min(worst, y);
      }
    }
  }
  std::printf("damaged streams: worst luma %.1f dB, %d failing\n", worst, failures);
  EXPECT_GT(failures, 0);
}

// An intra frame of two intra field pictures (32 x 64, 4:2:0, flat blocks of distinct values in every
// macroblock of both fields).
std::vector<uint8_t> IntraFieldPair(int secondType) {
  return framelift_test::FlatIntraFieldPair(32, secondType, [](int parity, int m) {
    const int k = parity * 4 + m;
    return std::vector<int>{24 + 24 * k, 30 + 24 * k, 36 + 24 * k, 42 + 24 * k, 60 + 17 * k, 220 - 19 * k};
  });
}

// Both fields are reconstructed at the reduced size and joined as a box filter joins the fields
// of the full-size frame: flat blocks come out as the box means, within the rounding of one level.
TEST(ReducedPictureTest, IntraFieldPairGivesTheBoxFilteredFrame) {
  const std::vector<uint8_t> stream = IntraFieldPair(1);
  FullPicture full;
  ASSERT_TRUE(DecodeFirstFrame(stream, full));
  for (const int factor : {2, 4, 8}) {
    ReducedPicture reduced;
    ASSERT_EQ(DecodeReducedIntra(stream.data(), static_cast<int32_t>(stream.size()), factor, reduced), kOk) << factor;
    EXPECT_STREQ(reduced.info.pictureTypes, "II");
    EXPECT_EQ(reduced.info.pictureStructure, 1);
    const int widths[3] = {32, 16, 16}, heights[3] = {64, 32, 32};
    for (int p = 0; p < 3; ++p) {
      for (int y = 0; y < heights[p] / factor; ++y)
        for (int x = 0; x < widths[p] / factor; ++x) {
          int sum = 0;
          for (int j = 0; j < factor; ++j)
            for (int i = 0; i < factor; ++i) sum += full.planes[p][(factor * y + j) * full.pitch[p] + factor * x + i];
          const double mean = static_cast<double>(sum) / (factor * factor);
          EXPECT_NEAR(reduced.planes[p][y * reduced.planeWidth[p] + x], mean, 1.0)
              << "factor " << factor << ", plane " << p << " at " << x << ", " << y;
        }
    }
  }
}

// An I field followed by a P field is not intra throughout: refused, for the caller to decode it
// at full size.
TEST(ReducedPictureTest, IntraFieldThenPredictedFieldIsRefused) {
  const std::vector<uint8_t> stream = IntraFieldPair(2);
  ReducedPicture reduced;
  EXPECT_EQ(DecodeReducedIntra(stream.data(), static_cast<int32_t>(stream.size()), 4, reduced), kUnsupported);
  const std::vector<uint8_t> frames = framelift_test::Fixture("m2_576i_frame.m2v");
  EXPECT_EQ(DecodeReducedIntra(frames.data(), static_cast<int32_t>(frames.size()), 3, reduced), kInvalid);
}

}  // namespace
}  // namespace framelift
