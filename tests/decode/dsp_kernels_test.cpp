// Every kernel of every SIMD path the CPU runs against the C++ reference, in the checkasm manner:
// random and extreme inputs, buffers with guard bytes around them (and between rows), bit-exact
// comparison. Paths the CPU or the build lacks are skipped with a message.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "dsp/dsp_path.h"
#include "dsp/dsp_tables.h"
#include "decode/decoder_seam.h"
#include "decode/picture_decoder.h"

namespace framelift {
namespace {

constexpr int kGuard = 64;
constexpr uint8_t kGuardByte = 0xA5;
constexpr int16_t kGuardValue = 0x5A5A;

// The tables of the reference and of the path under test, taken while each is forced.
struct Tables {
  IdctDsp idct;
  PredictionDsp prediction;
  BlockDsp block;
};

Tables TablesOf(DspPath path) {
  EXPECT_TRUE(ForceDspPath(path));
  Tables t{GetIdctDsp(), GetPredictionDsp(), GetBlockDsp()};
  ForceDspPath(DspPath::kBest);
  return t;
}

class DspKernelTest : public ::testing::TestWithParam<DspPath> {
 protected:
  void SetUp() override {
    if (!DspPathAvailable(GetParam())) {
      GTEST_SKIP() << DspPathName(GetParam()) << ": not built, or this CPU does not run it";
    }
    reference = TablesOf(DspPath::kReference);
    tested = TablesOf(GetParam());
  }
  void TearDown() override { ForceDspPath(DspPath::kBest); }

  Tables reference{}, tested{};
  framelift_test::DecoderSeam decoder;  // its clip tables
  std::mt19937 rng{20261223};
};

// ------------------------------------------------------------------------------------------------
// Inverse DCT

// A block inside guard values, one int16 off 16-byte alignment; the kernels may assume neither.
struct GuardedBlock {
  std::vector<int16_t> storage = std::vector<int16_t>(kGuard + 1 + 64 + kGuard, kGuardValue);
  int16_t* Block() { return storage.data() + kGuard + 1; }
  bool GuardsIntact() const {
    for (int i = 0; i < kGuard + 1; ++i)
      if (storage[i] != kGuardValue) return false;
    for (size_t i = kGuard + 1 + 64; i < storage.size(); ++i)
      if (storage[i] != kGuardValue) return false;
    return true;
  }
};

void ExpectSameIdct(const Tables& reference, const Tables& tested, const int16_t* clip, const int16_t in[64],
                    const std::string& what) {
  GuardedBlock expected, actual;
  std::memcpy(expected.Block(), in, 64 * sizeof(int16_t));
  std::memcpy(actual.Block(), in, 64 * sizeof(int16_t));
  reference.idct.inverseDct(expected.Block(), clip);
  tested.idct.inverseDct(actual.Block(), clip);
  ASSERT_TRUE(actual.GuardsIntact()) << what;
  for (int i = 0; i < 64; ++i) {
    ASSERT_EQ(actual.Block()[i], expected.Block()[i]) << what << ": sample " << i << ", coefficients "
                                                      << ::testing::PrintToString(std::vector<int16_t>(in, in + 64));
  }
}

TEST_P(DspKernelTest, InverseDctMatchesTheReferenceOnRandomBlocks) {
  struct Range {
    int low, high;
    int coded;  // non-zero coefficients per block, at random positions; 64: all
  };
  const Range ranges[] = {{-2048, 2047, 64}, {-2048, 2047, 6}, {-256, 255, 64}, {-5, 5, 64},
                          {-32768, 32767, 64}, {-32768, 32767, 3}, {-300, 300, 20}};
  const int16_t* clip = decoder.IdctClip();
  for (const Range& r : ranges) {
    std::uniform_int_distribution<int> value(r.low, r.high);
    for (int b = 0; b < 4000; ++b) {
      int16_t in[64] = {};
      if (r.coded == 64) {
        for (int16_t& v : in) v = static_cast<int16_t>(value(rng));
      } else {
        for (int n = 0; n < r.coded; ++n) in[rng() % 64] = static_cast<int16_t>(value(rng));
      }
      ExpectSameIdct(reference, tested, clip, in, "range " + std::to_string(r.low) + ".." + std::to_string(r.high));
    }
  }
}

TEST_P(DspKernelTest, InverseDctMatchesTheReferenceOnExtremeBlocks) {
  const int16_t* clip = decoder.IdctClip();
  int16_t in[64] = {};
  ExpectSameIdct(reference, tested, clip, in, "all zero");
  // Every DC value alone (the flat shortcut), and with one AC coefficient of 1 (the full path).
  for (int dc = -32768; dc <= 32767; dc += 7) {
    std::memset(in, 0, sizeof in);
    in[0] = static_cast<int16_t>(dc);
    ExpectSameIdct(reference, tested, clip, in, "DC " + std::to_string(dc));
    in[63] = 1;
    ExpectSameIdct(reference, tested, clip, in, "DC " + std::to_string(dc) + " and one AC");
  }
  // One coefficient of each extreme at each position.
  for (int position = 0; position < 64; ++position) {
    for (const int v : {-32768, 32767, -2048, 2047, -1, 1}) {
      std::memset(in, 0, sizeof in);
      in[position] = static_cast<int16_t>(v);
      ExpectSameIdct(reference, tested, clip, in, "one coefficient " + std::to_string(v) + " at " + std::to_string(position));
    }
  }
  // Saturated values everywhere in random sign patterns: row results beyond 16 bits, third-stage
  // products beyond 32 bits, column results far outside the clip range.
  const int16_t extremes[] = {-32768, 32767, -2048, 2047};
  for (int b = 0; b < 20000; ++b) {
    for (int16_t& v : in) v = rng() % 3 == 0 ? 0 : extremes[rng() % 4];
    ExpectSameIdct(reference, tested, clip, in, "saturated pattern");
  }
}

// Every DC value with coefficient 63 of -2..2 (mismatch control leaves it at -1 or 1 in about half
// the coded blocks; the AVX2 kernels take a table path for -1, 0 and 1, the others must not).
TEST_P(DspKernelTest, InverseDctOfTheDcAndCoefficient63MatchesTheReferenceForEveryDc) {
  const int16_t* clip = decoder.IdctClip();
  for (int dc = -32768; dc <= 32767; ++dc) {
    for (const int last : {-2, -1, 0, 1, 2}) {
      int16_t in[64] = {};
      in[0] = static_cast<int16_t>(dc);
      in[63] = static_cast<int16_t>(last);
      ExpectSameIdct(reference, tested, clip, in, "DC " + std::to_string(dc) + ", coefficient 63 " + std::to_string(last));
    }
  }
}

// ------------------------------------------------------------------------------------------------
// Inverse DCT with the block addition

// The definition: the reference inverse DCT, then the reference add or put; the fused kernels of
// the reference and of the path under test must give the same samples, touch nothing outside the
// 8 rows of 8 (rows are kStride apart, guard bytes between them and around the block) and leave
// the block all zero.
class ReconstructionCheck {
 public:
  static constexpr int kStride = 8 + 11;

  ReconstructionCheck(const Tables& reference, const Tables& tested, const framelift_test::DecoderSeam& decoder, std::mt19937& rng)
      : reference_(reference), tested_(tested), decoder_(decoder), rng_(rng) {}

  // `fill` -1: random prediction samples, else every sample `fill`.
  void Expect(const int16_t in[64], int fill, const std::string& what) {
    std::vector<uint8_t> prediction(kGuard + kStride * 8 + kGuard, kGuardByte);
    for (int k = 0; k < 64; ++k) {
      prediction[kGuard + (k / 8) * kStride + k % 8] = static_cast<uint8_t>(fill >= 0 ? fill : static_cast<int>(rng_() & 255));
    }
    for (const bool add : {true, false}) {
      std::vector<uint8_t> expected = prediction;
      int16_t values[64];
      std::memcpy(values, in, sizeof values);
      reference_.idct.inverseDct(values, decoder_.IdctClip());
      (add ? reference_.block.add : reference_.block.put)(expected.data() + kGuard, kStride, values, decoder_.PixelClip());
      for (const Tables* fused : {&reference_, &tested_}) {
        std::vector<uint8_t> actual = prediction;
        GuardedBlock block;
        std::memcpy(block.Block(), in, 64 * sizeof(int16_t));
        (add ? fused->idct.inverseDctAdd : fused->idct.inverseDctPut)(actual.data() + kGuard, kStride, block.Block(),
                                                                      decoder_.IdctClip(), decoder_.PixelClip());
        const char* const kernel = fused == &reference_ ? " (reference)" : " (tested)";
        ASSERT_EQ(actual, expected) << (add ? "add " : "put ") << what << kernel << ", coefficients "
                                    << ::testing::PrintToString(std::vector<int16_t>(in, in + 64));
        ASSERT_TRUE(block.GuardsIntact()) << what << kernel;
        for (int k = 0; k < 64; ++k) ASSERT_EQ(block.Block()[k], 0) << what << kernel << ": coefficient " << k << " left";
      }
    }
  }

 private:
  const Tables& reference_;
  const Tables& tested_;
  const framelift_test::DecoderSeam& decoder_;
  std::mt19937& rng_;
};

TEST_P(DspKernelTest, InverseDctWithAdditionMatchesTransformThenAdd) {
  ReconstructionCheck check(reference, tested, decoder, rng);
  int16_t in[64] = {};
  for (const int fill : {-1, 0, 255}) check.Expect(in, fill, "all zero");
  // Random blocks: dense, sparse (few coefficients at random positions, sometimes with the
  // mismatch-control coefficient 63), and of every magnitude up to the 16-bit ends.
  struct Range {
    int low, high;
    int coded;  // non-zero coefficients per block; 64: all
  };
  const Range ranges[] = {{-2048, 2047, 64}, {-2048, 2047, 4}, {-300, 300, 12}, {-20, 20, 64}, {-32768, 32767, 64},
                          {-32768, 32767, 2}};
  for (const Range& r : ranges) {
    std::uniform_int_distribution<int> value(r.low, r.high);
    for (int b = 0; b < 3000; ++b) {
      std::memset(in, 0, sizeof in);
      if (r.coded == 64) {
        for (int16_t& v : in) v = static_cast<int16_t>(value(rng));
      } else {
        for (int n = 0; n < r.coded; ++n) in[rng() % 64] = static_cast<int16_t>(value(rng));
        if ((rng() & 1) != 0) in[63] = static_cast<int16_t>((rng() & 2) != 0 ? 1 : -1);
      }
      const int fills[] = {-1, -1, 0, 255};
      check.Expect(in, fills[b % 4], "range " + std::to_string(r.low) + ".." + std::to_string(r.high));
    }
  }
  // Every DC value alone and with coefficient 63 of +-1 (the flat and the table paths), over
  // predictions that saturate the sums both ways.
  for (int dc = -2048; dc <= 2047; ++dc) {
    for (const int last : {0, -1, 1}) {
      std::memset(in, 0, sizeof in);
      in[0] = static_cast<int16_t>(dc);
      in[63] = static_cast<int16_t>(last);
      check.Expect(in, dc % 3 == 0 ? -1 : (dc % 3 == 1 ? 0 : 255), "DC " + std::to_string(dc));
    }
  }
  // One coefficient of +-1 or +-2 at each position beside a DC and a coefficient 63 of -1, 0 or 1:
  // the edges of the DC and coefficient-63 table path, which any other coefficient must leave.
  for (int position = 1; position < 64; ++position) {
    for (const int value : {-2, -1, 1, 2}) {
      for (const int last : {-1, 0, 1}) {
        std::memset(in, 0, sizeof in);
        in[0] = static_cast<int16_t>(position * 37 - 1200);
        in[63] = static_cast<int16_t>(last);
        in[position] = static_cast<int16_t>(value);
        check.Expect(in, -1, "coefficient " + std::to_string(value) + " at " + std::to_string(position));
      }
    }
  }
  // Every DC value with one small AC coefficient beside it, so that the full transform runs with
  // outputs across the whole sample range: the AVX2 put folds its mid-grey into the column pass's
  // bias, and the clamps at 0 and 255 must fall where the reference's do.
  for (int dc = -2048; dc <= 2047; ++dc) {
    for (const int position : {1, 8, 9}) {
      std::memset(in, 0, sizeof in);
      in[0] = static_cast<int16_t>(dc);
      in[position] = static_cast<int16_t>(dc % 2 == 0 ? 3 : -5);
      in[63] = static_cast<int16_t>(dc % 3 - 1);
      check.Expect(in, dc % 4 == 0 ? 0 : (dc % 4 == 1 ? 255 : -1), "DC " + std::to_string(dc) + " with an AC");
    }
  }
  for (const int dc : {-32768, -32767, -16385, -16384, 16376, 16383, 32767}) {
    std::memset(in, 0, sizeof in);
    in[0] = static_cast<int16_t>(dc);
    for (const int last : {0, -1, 1, 2}) {
      in[63] = static_cast<int16_t>(last);
      check.Expect(in, -1, "extreme DC " + std::to_string(dc));
    }
  }
  // Saturated values in random sign patterns: results far outside -256..255 before the clip.
  const int16_t extremes[] = {-32768, 32767, -2048, 2047};
  for (int b = 0; b < 3000; ++b) {
    for (int16_t& v : in) v = rng() % 3 == 0 ? 0 : extremes[rng() % 4];
    check.Expect(in, b % 2 == 0 ? 0 : 255, "saturated pattern");
  }
}

// Blocks of the sparse shapes of coded pictures (most intra blocks of a 1080 picture): non-zero
// coefficients only in rows 0-3 and columns 0-3, only in rows 0-3, or only in columns 0-3, each with
// coefficient 63 absent or of -1, 0 or 1 beside them; values small, of every 16-bit magnitude, or
// at the 16-bit ends. Then top-left blocks with one coefficient just outside that shape (each
// position outside it, or coefficient 63 of +-2), the edge of any shortcut a kernel may take for
// such blocks. Transform, add and put, with guards.
TEST_P(DspKernelTest, InverseDctOfSparseShapesMatchesTheReference) {
  struct Shape {
    const char* name;
    int rows, columns;  // coefficients (r, c) with r < rows and c < columns may be non-zero
  };
  const Shape shapes[] = {{"rows and columns 0-3", 4, 4}, {"rows 0-3", 4, 8}, {"columns 0-3", 8, 4}};
  struct Values {
    const char* name;
    int low, high;
    bool ends;  // only -32768 and 32767
  };
  const Values values[] = {{"small", -300, 300, false}, {"any", -32768, 32767, false}, {"16-bit ends", 0, 0, true}};
  const int kNoLast = 99;
  const int16_t* clip = decoder.IdctClip();
  ReconstructionCheck check(reference, tested, decoder, rng);
  const auto fillShape = [this](int16_t in[64], const Shape& shape, const Values& v) {
    std::uniform_int_distribution<int> value(v.low, v.high);
    std::memset(in, 0, 64 * sizeof(int16_t));
    const int density = static_cast<int>(rng() % 4);  // a quarter to all of the shape's positions
    for (int r = 0; r < shape.rows; ++r) {
      for (int c = 0; c < shape.columns; ++c) {
        if (static_cast<int>(rng() % 4) > density) continue;
        in[8 * r + c] = static_cast<int16_t>(v.ends ? ((rng() & 1) != 0 ? 32767 : -32768) : value(rng));
      }
    }
  };
  for (const Shape& shape : shapes) {
    for (const Values& v : values) {
      for (const int last : {kNoLast, -1, 0, 1}) {
        for (int b = 0; b < 600; ++b) {
          int16_t in[64];
          fillShape(in, shape, v);
          if (last != kNoLast) in[63] = static_cast<int16_t>(last);
          const std::string what = std::string(shape.name) + ", " + v.name + " values, coefficient 63 " +
                                   (last == kNoLast ? std::string("as drawn") : std::to_string(last));
          ExpectSameIdct(reference, tested, clip, in, what);
          check.Expect(in, b % 3 == 0 ? -1 : (b % 3 == 1 ? 0 : 255), what);
        }
      }
    }
  }
  // One coefficient just outside rows and columns 0-3: at each position outside them (coefficient 63
  // but of -1..1 included), or coefficient 63 of +-2.
  for (int position = 0; position < 64; ++position) {
    if (position / 8 < 4 && position % 8 < 4) continue;
    const int outside[] = {position == 63 ? 2 : 1, position == 63 ? -2 : -1, 32767, -32768};
    for (const int value : outside) {
      for (const int last : {-1, 0, 1}) {
        for (const Values& v : values) {
          int16_t in[64];
          fillShape(in, shapes[0], v);
          in[63] = static_cast<int16_t>(last);
          in[position] = static_cast<int16_t>(value);
          const std::string what = std::string("top-left block, ") + v.name + " values, coefficient " +
                                   std::to_string(value) + " at " + std::to_string(position) + ", coefficient 63 " +
                                   std::to_string(last);
          ExpectSameIdct(reference, tested, clip, in, what);
          check.Expect(in, -1, what);
        }
      }
    }
  }
}

// ------------------------------------------------------------------------------------------------
// Prediction

// A plane of random samples with guard bytes before and after, so that ASan and the guards see
// any sample read or written outside it.
struct GuardedPlane {
  GuardedPlane(size_t size, std::mt19937& rng, int fill) : storage(kGuard + size + kGuard, kGuardByte), size(size) {
    for (size_t i = 0; i < size; ++i) {
      storage[kGuard + i] = static_cast<uint8_t>(fill >= 0 ? fill : static_cast<int>(rng() & 255));
    }
  }
  uint8_t* Data() { return storage.data() + kGuard; }
  bool GuardsIntact() const {
    for (int i = 0; i < kGuard; ++i)
      if (storage[i] != kGuardByte || storage[kGuard + size + i] != kGuardByte) return false;
    return true;
  }
  std::vector<uint8_t> storage;
  size_t size;
};

TEST_P(DspKernelTest, PredictionRowsMatchTheReferenceInEveryCase) {
  // Widths of the decoder (16 luma, 8 chroma) and odd ones; heights of frame halves, fields,
  // 16x8 halves and 4:2:0 chroma; rows one line apart (field lines) or two (frame lines).
  const int widths[] = {16, 8, 1, 3, 7, 9, 15, 17};
  const int heights[] = {16, 8, 4, 1};
  const int fills[] = {-1, -1, -1, 0, 255};  // random, or all 0 / all 255 (saturating sums)
  for (int kase = 0; kase < kPredictRowsCases; ++kase) {
    const int halfX = kase & 1, halfY = (kase >> 1) & 1;
    for (const int width : widths) {
      for (const int height : heights) {
        for (const int rowLines : {1, 2}) {
          for (const int fill : fills) {
            const int linePitch = 48 + static_cast<int>(rng() % 8);  // also pitches off any alignment
            const int rowPitch = rowLines * linePitch;
            // Exactly the samples the prediction may read, from an odd offset.
            const size_t sourceSize = static_cast<size_t>(rowPitch) * (height - 1) + static_cast<size_t>(linePitch) * halfY +
                                      static_cast<size_t>(width + halfX);
            GuardedPlane source(sourceSize, rng, fill);
            GuardedPlane expected(static_cast<size_t>(rowPitch) * height, rng, fill < 0 ? -1 : 255 - fill);
            GuardedPlane actual = expected;
            reference.prediction.rows[kase](source.Data(), expected.Data(), linePitch, rowPitch, width, height);
            tested.prediction.rows[kase](source.Data(), actual.Data(), linePitch, rowPitch, width, height);
            ASSERT_TRUE(actual.GuardsIntact() && source.GuardsIntact());
            ASSERT_EQ(actual.storage, expected.storage)
                << "case " << kase << " (half x " << halfX << ", half y " << halfY << ", average " << (kase >> 2)
                << ") " << width << "x" << height << " rows " << rowLines << " lines apart, fill " << fill;
          }
        }
      }
    }
  }
}

TEST_P(DspKernelTest, PredictionsAcrossThePlaneEdgesMatchTheReference) {
  // Through PredictBlock, which picks the straight loop inside the window and the clamped one (or
  // the edge buffer) across it: vectors pointing out of the plane on every side.
  constexpr int kWidth = 48, kHeight = 32;
  GuardedPlane plane(kWidth * kHeight, rng, -1);
  int crossing = 0;
  for (int trial = 0; trial < 6000; ++trial) {
    const bool frameLines = (rng() & 1) != 0;
    const int fs = static_cast<int>(rng() & 1);
    const int width = (rng() & 1) != 0 ? 16 : 8;
    const int height = frameLines ? 8 : ((rng() & 1) != 0 ? 16 : 4);
    const int x = static_cast<int>(rng() % (kWidth - width + 1));
    const int y = frameLines ? 2 * static_cast<int>(rng() % 9) : static_cast<int>(rng() % (17 - height));
    const int dx = static_cast<int>(rng() % 129) - 64;
    const int dy = static_cast<int>(rng() % 129) - 64;
    const int average = static_cast<int>(rng() & 1);
    const int linePitch = frameLines ? kWidth : 2 * kWidth;
    const PredictionWindow window = frameLines ? PredictionWindow{kWidth, -fs, kHeight - 1 - fs}
                                               : PredictionWindow{kWidth, 0, (kHeight - 1 - fs) / 2};
    const int ix = x + (dx >> 1), iy = y + (dy >> 1);
    crossing += ix < 0 || ix + width + (dx & 1) > kWidth || iy < window.firstLine ||
                iy + (height - 1) * (2 * kWidth / linePitch) + (dy & 1) > window.lastLine;
    GuardedPlane expected(kWidth * kHeight, rng, -1);
    GuardedPlane actual = expected;
    ASSERT_TRUE(ForceDspPath(DspPath::kReference));
    PredictBlock(plane.Data() + fs * kWidth, expected.Data(), linePitch, 2 * kWidth, width, height, x, y, dx,
                 dy, average, window);
    ASSERT_TRUE(ForceDspPath(GetParam()));
    PredictBlock(plane.Data() + fs * kWidth, actual.Data(), linePitch, 2 * kWidth, width, height, x, y, dx,
                 dy, average, window);
    ASSERT_TRUE(actual.GuardsIntact());
    ASSERT_EQ(actual.storage, expected.storage) << "trial " << trial << " " << width << "x" << height << " at (" << x
                                                << ", " << y << ") vector (" << dx << ", " << dy << ")";
  }
  EXPECT_GT(crossing, 2000);
}

// ------------------------------------------------------------------------------------------------
// Block addition

TEST_P(DspKernelTest, BlockAdditionMatchesTheReferenceForEverySum) {
  // Every value -256..255 over every prediction 0..255 (all clipped and unclipped sums), then
  // random blocks; rows `stride` apart with guard bytes between them.
  constexpr int kStride = 8 + 13;
  std::vector<int16_t> values;
  std::vector<uint8_t> predictions;
  for (int v = -256; v <= 255; ++v) {
    for (int p = 0; p <= 255; ++p) {
      values.push_back(static_cast<int16_t>(v));
      predictions.push_back(static_cast<uint8_t>(p));
    }
  }
  for (int n = 0; n < 64 * 2000; ++n) {
    values.push_back(static_cast<int16_t>(static_cast<int>(rng() % 512) - 256));
    predictions.push_back(static_cast<uint8_t>(rng()));
  }
  for (size_t start = 0; start + 64 <= values.size(); start += 64) {
    for (const bool add : {true, false}) {
      GuardedPlane expected(kStride * 8, rng, -1);
      for (int k = 0; k < 64; ++k) expected.Data()[(k / 8) * kStride + k % 8] = predictions[start + k];
      GuardedPlane actual = expected;
      const BlockDsp& r = reference.block;
      const BlockDsp& t = tested.block;
      (add ? r.add : r.put)(expected.Data(), kStride, &values[start], decoder.PixelClip());
      (add ? t.add : t.put)(actual.Data(), kStride, &values[start], decoder.PixelClip());
      ASSERT_TRUE(actual.GuardsIntact());
      ASSERT_EQ(actual.storage, expected.storage) << (add ? "add" : "put") << " block at " << start;
    }
  }
}

TEST_P(DspKernelTest, BlockClearZeroesTheBlockAndNothingElse) {
  for (int offset = 0; offset < 8; ++offset) {  // every 2-byte alignment within 16 bytes
    std::vector<int16_t> storage(kGuard + 8 + 64 + kGuard, kGuardValue);
    int16_t* const block = storage.data() + kGuard + offset;
    for (int k = 0; k < 64; ++k) block[k] = static_cast<int16_t>(rng());
    tested.block.clear(block);
    for (int i = 0; i < static_cast<int>(storage.size()); ++i) {
      const bool inside = i >= kGuard + offset && i < kGuard + offset + 64;
      ASSERT_EQ(storage[i], inside ? 0 : kGuardValue) << "offset " << offset << " at " << i;
    }
  }
}

std::string PathName(const ::testing::TestParamInfo<DspPath>& info) { return DspPathName(info.param); }

INSTANTIATE_TEST_SUITE_P(Paths, DspKernelTest, ::testing::Values(DspPath::kSse2, DspPath::kAvx2), PathName);

}  // namespace
}  // namespace framelift
