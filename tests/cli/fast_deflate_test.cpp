// The runs-only deflate: its streams, cut into pieces deflated apart and joined as the PNG bands
// are, inflate with zlib to the same bytes.
#include "fast_deflate.h"

#include <zlib.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/xorshift.h"

namespace framelift_cli {
namespace {

std::vector<uint8_t> Inflate(const std::vector<uint8_t>& stream, size_t expected, std::string& error) {
  std::vector<uint8_t> out(expected + 1);
  z_stream z{};
  if (inflateInit2(&z, -15) != Z_OK) return {};
  z.next_in = const_cast<Bytef*>(stream.data());
  z.avail_in = static_cast<uInt>(stream.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  const int status = inflate(&z, Z_FINISH);
  if (status != Z_STREAM_END) error = std::to_string(status) + " " + (z.msg != nullptr ? z.msg : "");
  if (z.avail_in != 0) error += " input left";
  out.resize(z.total_out);
  inflateEnd(&z);
  return out;
}

// The pieces [cuts[i], cuts[i + 1]) deflated apart, the last one ending the stream.
std::vector<uint8_t> DeflatePieces(const std::vector<uint8_t>& data, const std::vector<size_t>& cuts) {
  std::vector<uint8_t> stream;
  for (size_t i = 0; i + 1 < cuts.size(); ++i) {
    const size_t length = cuts[i + 1] - cuts[i];
    std::vector<uint8_t> piece(DeflateRunsBound(length));
    piece.resize(DeflateRuns(data.data() + cuts[i], length, i + 2 == cuts.size(), piece.data()));
    stream.insert(stream.end(), piece.begin(), piece.end());
  }
  return stream;
}

struct Input {
  const char* name;
  std::vector<uint8_t> bytes;
};

std::vector<Input> Inputs() {
  std::vector<Input> inputs;
  uint32_t state = 0x9E3779B9u;
  const auto random = [&] { return framelift_test::Next(state); };
  const auto make = [&](const char* name, size_t n, auto byteAt) {
    Input input{name, std::vector<uint8_t>(n)};
    for (size_t i = 0; i < n; ++i) input.bytes[i] = byteAt(i, input.bytes);
    inputs.push_back(std::move(input));
  };
  make("empty", 0, [](size_t, const std::vector<uint8_t>&) { return uint8_t{0}; });
  make("one byte", 1, [](size_t, const std::vector<uint8_t>&) { return uint8_t{7}; });
  make("flat", 100000, [](size_t, const std::vector<uint8_t>&) { return uint8_t{0}; });
  make("noise", 150001, [&](size_t, const std::vector<uint8_t>&) { return static_cast<uint8_t>(random() >> 24); });
  make("gradient", 70001, [](size_t i, const std::vector<uint8_t>&) { return static_cast<uint8_t>(i / 517); });
  // Runs of 1 to 300 bytes: every length code, runs of 258 and longer, runs of 2 left as literals.
  make("runs", 200000, [&](size_t i, const std::vector<uint8_t>& b) {
    return i > 0 && random() % 300 != 0 ? b[i - 1] : static_cast<uint8_t>(random() >> 28);
  });
  make("run lengths", 0, [](size_t, const std::vector<uint8_t>&) { return uint8_t{0}; });
  for (int run = 1; run <= 600; ++run) inputs.back().bytes.insert(inputs.back().bytes.end(), run, static_cast<uint8_t>(run));
  // Rows of 3 * 97 + 1 bytes repeated: matches at one row's distance, none of them runs.
  make("repeating rows", 50000, [&](size_t i, const std::vector<uint8_t>& b) {
    return i >= 292 ? b[i - 292] : static_cast<uint8_t>(random() >> 24);
  });
  // Counts like Fibonacci numbers: a Huffman code of these is deeper than 15 bits.
  make("skewed", 0, [](size_t, const std::vector<uint8_t>&) { return uint8_t{0}; });
  uint32_t a = 1, b = 1;
  for (int symbol = 0; symbol < 26; ++symbol, b = a + b, a = b - a)
    for (uint32_t k = 0; k < a; ++k) inputs.back().bytes.push_back(static_cast<uint8_t>(symbol * 9 + (k % 2)));
  return inputs;
}

TEST(FastDeflateTest, InflatesToTheSameBytesWholeAndCutIntoPieces) {
  for (const Input& input : Inputs()) {
    const size_t n = input.bytes.size();
    // Whole; in pieces of one to a few bytes at the start; in 32 KiB pieces (the PNG bands); at
    // every cut across the first 70 bytes.
    std::vector<std::vector<size_t>> splits = {{0, n}};
    std::vector<size_t> band = {0};
    while (band.back() < n) band.push_back(std::min(n, band.back() + 32768));
    if (band.size() < 2) band.push_back(n);
    splits.push_back(band);
    for (size_t cut = 1; cut < std::min<size_t>(n, 70); ++cut) splits.push_back({0, cut, n});
    if (n > 4) splits.push_back({0, 1, 2, 4, n});
    for (const std::vector<size_t>& cuts : splits) {
      const std::vector<uint8_t> stream = DeflatePieces(input.bytes, cuts);
      std::string error;
      EXPECT_EQ(Inflate(stream, n, error), input.bytes) << input.name << ", " << cuts.size() - 1 << " pieces";
      EXPECT_EQ(error, "") << input.name << ", " << cuts.size() - 1 << " pieces";
    }
  }
}

// Runs are coded as matches (the flat input shrinks to a few hundred bytes), noise is stored,
// and no input is larger than zlib's runs-only deflate by more than 5 % plus a block header, but
// the skewed one: its bytes come sorted by frequency, and zlib's blocks of 16 K symbols follow
// that drift where one block per 32 KiB does not (10 % larger).
TEST(FastDeflateTest, SizesFollowTheRunsAndStayNearZlibs) {
  for (const Input& input : Inputs()) {
    if (std::string(input.name) == "skewed") continue;
    const size_t n = input.bytes.size();
    std::vector<uint8_t> ours(DeflateRunsBound(n));
    ours.resize(DeflateRuns(input.bytes.data(), n, true, ours.data()));
    z_stream z{};
    ASSERT_EQ(deflateInit2(&z, 4, Z_DEFLATED, -15, 8, Z_RLE), Z_OK);
    std::vector<uint8_t> theirs(deflateBound(&z, static_cast<uLong>(n)));
    z.next_in = const_cast<Bytef*>(input.bytes.data());
    z.avail_in = static_cast<uInt>(n);
    z.next_out = theirs.data();
    z.avail_out = static_cast<uInt>(theirs.size());
    ASSERT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    theirs.resize(z.total_out);
    deflateEnd(&z);
    EXPECT_LE(ours.size(), theirs.size() * 105 / 100 + 200) << input.name;
    if (std::string(input.name) == "flat") {
      EXPECT_LT(ours.size(), 1000u);
    }
  }
}

}  // namespace
}  // namespace framelift_cli
