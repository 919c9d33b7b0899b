// Every row kernel of every path this machine has against the reference kernels: random and extreme
// samples, widths below, at and around the vector step (and the corpus' 175-sample chroma rows),
// guard bytes on both sides of every input and output buffer, every colour matrix.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "dsp/dsp_tables.h"
#include "dsp/output_kernels.h"
#include "output/chroma_rows.h"
#include "output/colour_tables.h"
#include "output/output_fixture.h"

namespace framelift_test {
namespace {

using framelift::OutputKernels;
using framelift::DspPath;

constexpr uint8_t kGuard = 0xC3;
constexpr int kGuardBytes = 32;

// The AVX2 kernels step 32 samples at a time and 16 below that: the widths around both steps.
const int kWidths[] = {1, 2, 3, 5, 7, 15, 16, 17, 31, 32, 33, 47, 63, 64, 65, 95, 96, 97, 100, 175, 350, 361, 960};

enum class Samples { kRandom, kExtreme, kMinimum, kMaximum };
const Samples kSampleKinds[] = {Samples::kRandom, Samples::kExtreme, Samples::kMinimum, Samples::kMaximum};

// A buffer of n bytes with guard bytes on either side; data() points past the leading guard.
class Guarded {
 public:
  explicit Guarded(size_t n) : bytes_(n + 2 * kGuardBytes, kGuard), n_(n) {}
  uint8_t* data() { return bytes_.data() + kGuardBytes; }
  const uint8_t* data() const { return bytes_.data() + kGuardBytes; }
  std::vector<uint8_t> Content() const { return std::vector<uint8_t>(data(), data() + n_); }
  bool GuardsIntact() const {
    for (int i = 0; i < kGuardBytes; ++i)
      if (bytes_[i] != kGuard || bytes_[kGuardBytes + n_ + i] != kGuard) return false;
    return true;
  }

 private:
  std::vector<uint8_t> bytes_;
  size_t n_;
};

// Fills n samples: random, alternating 0 and 255 in a pattern that differs per buffer (the filters'
// extreme sums), or constant 0 or 255.
void Fill(uint8_t* p, size_t n, Samples kind, std::mt19937& random, int salt) {
  for (size_t i = 0; i < n; ++i) {
    switch (kind) {
      case Samples::kRandom: p[i] = static_cast<uint8_t>(random()); break;
      case Samples::kExtreme: p[i] = ((i + salt) % 3 == 0) != (salt % 2 == 0) ? 255 : 0; break;
      case Samples::kMinimum: p[i] = 0; break;
      case Samples::kMaximum: p[i] = 255; break;
    }
  }
}

std::vector<DspPath> FastPaths() {
  std::vector<DspPath> paths;
  for (const DspPath p : {DspPath::kSse2, DspPath::kAvx2})
    if (KernelsOf(p) != nullptr) paths.push_back(p);
  return paths;
}

class OutputKernelsTest : public ::testing::TestWithParam<DspPath> {
 protected:
  const OutputKernels& ref = framelift::referenceOutputKernels;
  const OutputKernels& fast = *KernelsOf(GetParam());
};

TEST_P(OutputKernelsTest, VerticalRowsMatchTheReference) {
  std::mt19937 random(11);
  for (int filter = 0; filter < 3; ++filter) {
    for (const Samples kind : kSampleKinds) {
      for (const int width : kWidths) {
        std::vector<Guarded> rows;
        for (int k = 0; k < 6; ++k) {
          rows.emplace_back(width);
          Fill(rows.back().data(), width, kind, random, k);
        }
        const uint8_t* pointers[6];
        for (int k = 0; k < 6; ++k) pointers[k] = rows[k].data();
        Guarded expected(width), got(width);
        ref.vertical[filter](pointers, expected.data(), width);
        fast.vertical[filter](pointers, got.data(), width);
        ASSERT_EQ(expected.Content(), got.Content()) << "filter " << filter << " width " << width;
        ASSERT_TRUE(got.GuardsIntact()) << "filter " << filter << " width " << width;
      }
    }
  }
}

TEST(OutputPairKernelTest, FramePairsMatchTwoReferenceRowsOnEveryPath) {
  // Row 2j takes the taps over the seven rows' first six, row 2j + 1 over the last six mirrored.
  // The rows sit at different distances so that a kernel mixing up two of them cannot agree.
  std::mt19937 random(17);
  const framelift::OutputKernels& ref = framelift::referenceOutputKernels;
  for (const DspPath path : {DspPath::kReference, DspPath::kSse2, DspPath::kAvx2}) {
    const framelift::OutputKernels* kernels = KernelsOf(path);
    if (kernels == nullptr) continue;
    for (const Samples kind : kSampleKinds) {
      for (const int width : kWidths) {
        std::vector<Guarded> rows;
        for (int k = 0; k < 7; ++k) {
          rows.emplace_back(width);
          Fill(rows.back().data(), width, kind, random, k);
        }
        const uint8_t* pointers[7];
        for (int k = 0; k < 7; ++k) pointers[k] = rows[k].data();
        const uint8_t* const mirrored[6] = {pointers[6], pointers[5], pointers[4], pointers[3], pointers[2], pointers[1]};
        Guarded expectedEven(width), expectedOdd(width), even(width), odd(width);
        ref.vertical[framelift::kVerticalFrame](pointers, expectedEven.data(), width);
        ref.vertical[framelift::kVerticalFrame](mirrored, expectedOdd.data(), width);
        kernels->verticalFramePair(pointers, even.data(), odd.data(), width);
        ASSERT_EQ(expectedEven.Content(), even.Content()) << kernels->name << " width " << width;
        ASSERT_EQ(expectedOdd.Content(), odd.Content()) << kernels->name << " width " << width;
        ASSERT_TRUE(even.GuardsIntact() && odd.GuardsIntact()) << kernels->name << " width " << width;
      }
    }
  }
}

TEST(OutputPairKernelTest, PairSourcesAreTheRowsOfBothOutputRows) {
  // Every pair of every plane height, the edge clamps included, against the one-row mapping.
  std::vector<uint8_t> plane(70 * 4);
  for (const int h : {1, 2, 3, 4, 6, 7, 70}) {
    for (int j = 0; j < h; ++j) {
      const uint8_t* pair[7];
      framelift::VerticalFramePairSources(plane.data(), 4, h, j, pair);
      const uint8_t* evenRows[6];
      const uint8_t* oddRows[6];
      framelift::VerticalFilter filter;
      framelift::VerticalRowSources(plane.data(), 4, h, false, 2 * j, evenRows, &filter);
      framelift::VerticalRowSources(plane.data(), 4, h, false, 2 * j + 1, oddRows, &filter);
      for (int t = 0; t < 6; ++t) {
        ASSERT_EQ(evenRows[t], pair[t]) << "h " << h << " j " << j << " tap " << t;
        ASSERT_EQ(oddRows[t], pair[6 - t]) << "h " << h << " j " << j << " tap " << t;
      }
    }
  }
}

TEST_P(OutputKernelsTest, HorizontalRowsMatchTheReference) {
  std::mt19937 random(12);
  for (int siting = 0; siting < 2; ++siting) {
    for (const Samples kind : kSampleKinds) {
      for (const int width : kWidths) {
        // The kernels read kHorizontalPad samples beyond either end, as the writer pads them.
        Guarded in(width + 2 * framelift::kHorizontalPad);
        Fill(in.data(), width + 2 * framelift::kHorizontalPad, kind, random, siting);
        Guarded expected(2 * width), got(2 * width);
        ref.horizontal[siting](in.data() + framelift::kHorizontalPad, expected.data(), width);
        fast.horizontal[siting](in.data() + framelift::kHorizontalPad, got.data(), width);
        ASSERT_EQ(expected.Content(), got.Content()) << "siting " << siting << " width " << width;
        ASSERT_TRUE(got.GuardsIntact()) << "siting " << siting << " width " << width;
      }
    }
  }
}

// Rows whose windows hold the samples the fast horizontal filters' arithmetic turns on: every pair of
// centre samples among random neighbours (the MPEG-2 odd sample splits X(i) + X(i + 1) into its
// rounded half and its parity), and every pattern of 0 and 255 over a six-sample window (the largest and the smallest sums
// of both filters, where the clipping and the 16-bit and signed-byte ranges are tightest).
TEST_P(OutputKernelsTest, HorizontalRowsMatchTheReferenceOnEveryCentrePairAndExtremeWindow) {
  struct Case {
    const char* name;
    std::vector<uint8_t> row;
  };
  std::vector<Case> cases;
  // Every (a, b) as X(i), X(i + 1) of some i, its other four samples random (every rounding
  // boundary is met for many pairs); 4096 pairs to a row.
  std::mt19937 random(13);
  for (int a = 0; a < 256; a += 16) {
    Case c{"every centre pair", {}};
    for (int first = a; first < a + 16; ++first)
      for (int b = 0; b < 256; ++b)
        for (const int sample : {first, b, static_cast<int>(random() & 255), static_cast<int>(random() & 255)})
          c.row.push_back(static_cast<uint8_t>(sample));
    cases.push_back(c);
  }
  // The 64 patterns of six bits, one after another, each as six samples of 0 or 255.
  Case windows{"every 0/255 window", {}};
  for (int pattern = 0; pattern < 64; ++pattern)
    for (int bit = 0; bit < 6; ++bit) windows.row.push_back((pattern >> bit) & 1 ? 255 : 0);
  cases.push_back(windows);
  for (const Case& c : cases) {
    const int width = static_cast<int>(c.row.size());
    Guarded in(width + 2 * framelift::kHorizontalPad);
    std::copy(c.row.begin(), c.row.end(), in.data() + framelift::kHorizontalPad);
    framelift::PadChromaRow(in.data(), width);
    for (int siting = 0; siting < 2; ++siting) {
      Guarded expected(2 * width), got(2 * width);
      ref.horizontal[siting](in.data() + framelift::kHorizontalPad, expected.data(), width);
      fast.horizontal[siting](in.data() + framelift::kHorizontalPad, got.data(), width);
      ASSERT_EQ(expected.Content(), got.Content()) << c.name << " siting " << siting;
      ASSERT_TRUE(got.GuardsIntact()) << c.name << " siting " << siting;
    }
  }
}

TEST_P(OutputKernelsTest, BgrRowsMatchTheReferenceForEveryMatrix) {
  std::mt19937 random(13);
  for (int code = 0; code < framelift::kYuvToRgbRows; ++code) {
    for (const Samples kind : kSampleKinds) {
      for (const int width : kWidths) {
        Guarded y(width), cb(width), cr(width);
        Fill(y.data(), width, kind, random, 0);
        Fill(cb.data(), width, kind, random, 1);
        Fill(cr.data(), width, kind, random, 2);
        Guarded expected(3 * width), got(3 * width);
        ref.bgr(y.data(), cb.data(), cr.data(), expected.data(), width, framelift::yuvToRgbTable[code]);
        fast.bgr(y.data(), cb.data(), cr.data(), got.data(), width, framelift::yuvToRgbTable[code]);
        ASSERT_EQ(expected.Content(), got.Content()) << "matrix " << code << " width " << width;
        ASSERT_TRUE(got.GuardsIntact()) << "matrix " << code << " width " << width;
      }
    }
  }
}

TEST_P(OutputKernelsTest, BgrRowsMatchOnEverySampleTriple) {
  // All 2^24 (Y, Cb, Cr) combinations, 256 pixels a row, for every row of the table (the fast
  // paths choose their formulation from the row's coefficients).
  for (int code = 0; code < framelift::kYuvToRgbRows; ++code) {
    std::vector<uint8_t> y(256), cb(256), cr(256), expected(768), got(768);
    for (int i = 0; i < 256; ++i) y[i] = static_cast<uint8_t>(i);
    for (int u = 0; u < 256; ++u) {
      for (int v = 0; v < 256; ++v) {
        std::fill(cb.begin(), cb.end(), static_cast<uint8_t>(u));
        std::fill(cr.begin(), cr.end(), static_cast<uint8_t>(v));
        ref.bgr(y.data(), cb.data(), cr.data(), expected.data(), 256, framelift::yuvToRgbTable[code]);
        fast.bgr(y.data(), cb.data(), cr.data(), got.data(), 256, framelift::yuvToRgbTable[code]);
        ASSERT_EQ(expected, got) << "matrix " << code << " Cb " << u << " Cr " << v;
      }
    }
  }
}

TEST_P(OutputKernelsTest, BgrRowsMatchAtEveryOutputOffsetAndForOtherCoefficientSplits) {
  // The AVX2 row places its stores by the output's offset in a 32-byte line; a bitmap row may
  // start anywhere. Every table row splits as blue 2 u, red 2 v, green -v (times 65536) plus a
  // 16-bit rest, and the kernels have a path for that split: the made-up rows split otherwise.
  const framelift::YuvToRgbCoefficients matrices[] = {
      // crv,  cbu,    cgu,   cgv
      framelift::yuvToRgbTable[1],
      framelift::yuvToRgbTable[4],
      framelift::yuvToRgbTable[5],  // BT.601: MPEG-1, and the media layer's SD pictures without a matrix
      {190000, 100000, 40000, 20000},  // red 3 v, blue 2 u, green -u: other multiples
      {60000, 170000, 0, 70000},       // red 1 v, blue 3 u, green -1 v
  };
  std::mt19937 random(29);
  for (const framelift::YuvToRgbCoefficients& matrix : matrices) {
    for (const int width : {32, 33, 63, 64, 65, 97, 200, 961}) {
      for (int offset = 0; offset < 32; ++offset) {
        Guarded y(width), cb(width), cr(width);
        Fill(y.data(), width, Samples::kRandom, random, 0);
        Fill(cb.data(), width, offset % 4 == 0 ? Samples::kExtreme : Samples::kRandom, random, 1);
        Fill(cr.data(), width, Samples::kRandom, random, 2);
        Guarded expected(3 * width), got(3 * width + offset);
        ref.bgr(y.data(), cb.data(), cr.data(), expected.data(), width, matrix);
        std::fill(got.data(), got.data() + offset, kGuard);
        fast.bgr(y.data(), cb.data(), cr.data(), got.data() + offset, width, matrix);
        const std::vector<uint8_t> content = got.Content();
        ASSERT_EQ(expected.Content(), std::vector<uint8_t>(content.begin() + offset, content.end()))
            << "crv " << matrix.crv << " width " << width << " offset " << offset;
        ASSERT_EQ(std::vector<uint8_t>(offset, kGuard), std::vector<uint8_t>(content.begin(), content.begin() + offset))
            << "bytes before the row, offset " << offset;
        ASSERT_TRUE(got.GuardsIntact()) << "width " << width << " offset " << offset;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Paths, OutputKernelsTest, ::testing::ValuesIn(FastPaths()),
                         [](const ::testing::TestParamInfo<DspPath>& info) {
                           return std::string(KernelsOf(info.param)->name);
                         });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(OutputKernelsTest);

TEST(OutputDispatchTest, PicksTheFastestAvailablePathAndHonoursTheTestHook) {
  const OutputKernels* fastest = &framelift::referenceOutputKernels;
  for (const DspPath p : FastPaths()) fastest = KernelsOf(p);
  EXPECT_EQ(&framelift::ActiveOutputKernels(), fastest);
  framelift::ForceDspPath(DspPath::kReference);
  EXPECT_EQ(&framelift::ActiveOutputKernels(), &framelift::referenceOutputKernels);
  framelift::ForceDspPath(DspPath::kBest);
  EXPECT_EQ(&framelift::ActiveOutputKernels(), fastest);
  EXPECT_NE(KernelsOf(DspPath::kReference), nullptr);
}

}  // namespace
}  // namespace framelift_test
