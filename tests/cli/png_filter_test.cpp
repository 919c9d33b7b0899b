// The PNG row filters of every path against the reference, checkasm-style: random rows of many
// widths in padded buffers whose guard bytes must stay untouched, the first row (prior all zero)
// included, and byte-exact output.
#include "png_filter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/xorshift.h"

namespace framelift_cli {
namespace {

constexpr size_t kGuard = 32;
constexpr uint8_t kGuardByte = 0xA5;

struct Padded {
  std::vector<uint8_t> bytes;
  uint8_t* data() { return bytes.data() + kGuard; }
  bool GuardsIntact(size_t n) const {
    for (size_t i = 0; i < kGuard; ++i)
      if (bytes[i] != kGuardByte || bytes[kGuard + n + i] != kGuardByte) return false;
    return true;
  }
};

Padded MakePadded(size_t n) { return Padded{std::vector<uint8_t>(n + 2 * kGuard, kGuardByte)}; }

// Rows of random bytes, of bytes near 0 and 255 only (where the Paeth distances tie and the 8-bit
// differences wrap), and of a few levels (where neighbours are often equal).
uint8_t RandomByte(int kind, uint32_t& state) {
  const uint32_t r = framelift_test::Next(state);
  switch (kind) {
    case 0: return static_cast<uint8_t>(r >> 24);
    case 1: return static_cast<uint8_t>((r >> 24) & 1 ? 255 - (r & 3) : r & 3);
    default: return static_cast<uint8_t>(((r >> 24) % 3) * 127);
  }
}

struct Kernel {
  const char* name;
  PngFilterRow (*of)(const PngFilterKernels&);
};

const Kernel kKernels[] = {
    {"sub", [](const PngFilterKernels& k) { return k.sub; }},
    {"up", [](const PngFilterKernels& k) { return k.up; }},
    {"average", [](const PngFilterKernels& k) { return k.average; }},
    {"paeth", [](const PngFilterKernels& k) { return k.paeth; }},
};

std::vector<size_t> Widths() {
  std::vector<size_t> widths;
  for (size_t w = 1; w <= 40; ++w) widths.push_back(w);
  for (size_t w : {63, 64, 65, 127, 128, 129, 255, 256, 257, 333, 352, 720, 1921}) widths.push_back(w);
  return widths;
}

TEST(PngFilterTest, ReferencePaethMatchesTheStandardsDefinition) {
  // ISO/IEC 15948 9.4, worked by hand: (a, b, c) -> predictor.
  struct Case {
    uint8_t a, b, c, predictor;
  };
  const Case cases[] = {{10, 20, 10, 20}, {20, 10, 10, 20}, {10, 10, 20, 10}, {0, 255, 255, 0},
                        {255, 0, 255, 0}, {100, 200, 50, 200}, {50, 60, 100, 50}, {7, 7, 7, 7}};
  const PngFilterKernels& reference = *PngFilterKernelsFor(PngFilterPath::kReference);
  for (const Case& c : cases) {
    // One pixel's first byte with the pixel to its left: row = {a, *, *, x}, prior = {c, *, *, b}.
    const uint8_t row[4] = {c.a, 0, 0, 200};
    const uint8_t prior[4] = {c.c, 0, 0, c.b};
    uint8_t out[4];
    reference.paeth(row, prior, 4, out);
    EXPECT_EQ(out[3], static_cast<uint8_t>(200 - c.predictor)) << int(c.a) << " " << int(c.b) << " " << int(c.c);
    EXPECT_EQ(out[0], static_cast<uint8_t>(c.a - c.c));  // no left pixel: the byte above predicts
  }
}

TEST(PngFilterTest, EveryPathMatchesTheReference) {
  const PngFilterKernels& reference = *PngFilterKernelsFor(PngFilterPath::kReference);
  for (const PngFilterPath path : {PngFilterPath::kSse2}) {
    const PngFilterKernels* kernels = PngFilterKernelsFor(path);
    if (kernels == nullptr) continue;  // not built, or not run by this CPU
    uint32_t state = 0x2545F491u;
    for (const size_t width : Widths()) {
      const size_t n = width * kPngPixelBytes;
      for (int kind = 0; kind < 3; ++kind) {
        for (const bool firstRow : {false, true}) {
          Padded row = MakePadded(n), prior = MakePadded(n);
          for (size_t i = 0; i < n; ++i) {
            row.data()[i] = RandomByte(kind, state);
            prior.data()[i] = firstRow ? 0 : RandomByte(kind, state);
          }
          for (const Kernel& kernel : kKernels) {
            Padded expected = MakePadded(n), actual = MakePadded(n);
            kernel.of(reference)(row.data(), prior.data(), n, expected.data());
            kernel.of(*kernels)(row.data(), prior.data(), n, actual.data());
            const std::string where = std::string(kernel.name) + " width " + std::to_string(width) + " kind " +
                                      std::to_string(kind) + (firstRow ? " first row" : "");
            ASSERT_EQ(actual.bytes, expected.bytes) << where;
            EXPECT_TRUE(actual.GuardsIntact(n)) << where;
          }
          EXPECT_EQ(kernels->sumOfMagnitudes(row.data(), n), reference.sumOfMagnitudes(row.data(), n))
              << "width " << width << " kind " << kind;
        }
      }
    }
  }
}

TEST(PngFilterTest, SumOfMagnitudesCountsBytesAsSigned) {
  const uint8_t bytes[20] = {0, 1, 127, 128, 129, 255, 3, 253, 0, 0, 0, 0, 0, 0, 0, 0, 128, 255, 1, 2};
  const size_t expected = 0 + 1 + 127 + 128 + 127 + 1 + 3 + 3 + 128 + 1 + 1 + 2;
  for (const PngFilterPath path : {PngFilterPath::kReference, PngFilterPath::kSse2}) {
    const PngFilterKernels* kernels = PngFilterKernelsFor(path);
    if (kernels == nullptr) continue;
    EXPECT_EQ(kernels->sumOfMagnitudes(bytes, 20), expected);
  }
}

}  // namespace
}  // namespace framelift_cli
