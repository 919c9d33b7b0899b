// The runs-only deflate: its streams, cut into pieces deflated apart and joined as the PNG bands
// are, inflate with zlib to the same bytes; every way it can take writes the reference's bytes.
#include "fast_deflate.h"

#include <zlib.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framelift_media.h"
#include "image_writers.h"
#include "zlib_raw.h"
#include "support/xorshift.h"

namespace framelift_cli {
namespace {

using framelift_cli_test::DeflateRawWithZlib;
using framelift_cli_test::InflateRaw;

constexpr size_t kGuardBytes = 64;
constexpr uint8_t kGuard = 0xA5;

// The pieces [cuts[i], cuts[i + 1]) deflated apart, the last one ending the stream. Each piece's
// output holds DeflateRunsBound bytes and guard bytes after them, which stay untouched.
std::vector<uint8_t> DeflatePieces(const std::vector<uint8_t>& data, const std::vector<size_t>& cuts,
                                   RunsPath path = RunsPath::kSse2) {
  std::vector<uint8_t> stream;
  for (size_t i = 0; i + 1 < cuts.size(); ++i) {
    const size_t length = cuts[i + 1] - cuts[i];
    const size_t bound = DeflateRunsBound(length);
    std::vector<uint8_t> piece(bound + kGuardBytes, kGuard);
    const size_t written = DeflateRunsWith(path, data.data() + cuts[i], length, i + 2 == cuts.size(), piece.data());
    EXPECT_EQ(std::vector<uint8_t>(piece.begin() + static_cast<std::ptrdiff_t>(bound), piece.end()),
              std::vector<uint8_t>(kGuardBytes, kGuard));
    piece.resize(written);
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
  // Like the Paeth filter's output of a camera picture: small differences (0, 1, 255, ...) and
  // flat stretches of a few bytes to a few dozen.
  make("picture-like", 200003, [&](size_t i, const std::vector<uint8_t>& b) {
    const uint32_t r = random();
    if (i > 0 && r % 16 < 5) return b[i - 1];
    return static_cast<uint8_t>(static_cast<int>(r >> 24) % 7 - 3);
  });
  // Runs of every length from 1 to 300 after gaps of 1 to 67 bytes of noise: the runs start and
  // end at every place of the 8-, 16- and 64-byte words, and across the 32 KiB segments.
  make("runs at every place", 0, [](size_t, const std::vector<uint8_t>&) { return uint8_t{0}; });
  for (int i = 0; i < 3000; ++i) {
    for (int k = 0; k < i * 7 % 67 + 1; ++k) inputs.back().bytes.push_back(static_cast<uint8_t>(random() >> 24));
    inputs.back().bytes.insert(inputs.back().bytes.end(), static_cast<size_t>(i % 300 + 1), static_cast<uint8_t>(random() >> 24));
  }
  return inputs;
}

// The cuts of a whole input, its 32 KiB bands, and cuts near the start and near a segment's end.
std::vector<std::vector<size_t>> Splits(size_t n) {
  std::vector<std::vector<size_t>> splits = {{0, n}};
  std::vector<size_t> band = {0};
  while (band.back() < n) band.push_back(std::min(n, band.back() + 32768));
  if (band.size() < 2) band.push_back(n);
  splits.push_back(band);
  for (size_t cut = 1; cut < std::min<size_t>(n, 70); ++cut) splits.push_back({0, cut, n});
  if (n > 4) splits.push_back({0, 1, 2, 4, n});
  for (size_t cut : {32767, 32769, 32768 + 63, 65536 + 17})
    if (cut < n) splits.push_back({0, cut, n});
  return splits;
}

// The filtered rows of the corpus's 1920 x 1080 picture, as the tool's PNG of it holds them.
std::vector<uint8_t> FilteredPicture() {
  const std::string path = std::string(FRAMELIFT_TEST_DATA_DIR) + "/corpus/first_m2_1080_30.m2v";
  FrameliftMediaOptions options;
  FrameliftMediaDefaults(&options, sizeof options);
  FrameliftImage image{};
  image.struct_size = sizeof image;
  if (FrameliftMediaPictureFromPath(path.c_str(), &options, &image) < 0) return {};
  std::vector<uint8_t> file;
  std::string error;
  const bool encoded = EncodePng(image, file, error, PngChoice{PngFilters::kPaeth, PngDeflate::kRunsOnly});
  const size_t rows = (1 + 3 * size_t(image.width)) * size_t(image.height);
  FrameliftImageFree(&image);
  if (!encoded) return {};
  std::vector<uint8_t> idat;
  for (size_t at = 8; at + 12 <= file.size();) {
    const size_t length = size_t{file[at]} << 24 | size_t{file[at + 1]} << 16 | size_t{file[at + 2]} << 8 | file[at + 3];
    if (std::string(reinterpret_cast<const char*>(&file[at + 4]), 4) == "IDAT")
      idat.insert(idat.end(), file.begin() + static_cast<std::ptrdiff_t>(at + 8),
                  file.begin() + static_cast<std::ptrdiff_t>(at + 8 + length));
    at += 12 + length;
  }
  std::vector<uint8_t> out(rows);
  uLongf outLength = static_cast<uLongf>(rows);
  if (uncompress(out.data(), &outLength, idat.data(), static_cast<uLong>(idat.size())) != Z_OK || outLength != rows)
    return {};
  return out;
}

TEST(FastDeflateTest, EveryWayWritesTheReferencesBytes) {
  std::vector<Input> inputs = Inputs();
  inputs.push_back(Input{"1080 picture", FilteredPicture()});
  ASSERT_GT(inputs.back().bytes.size(), 6000000u);
  for (const Input& input : inputs) {
    std::vector<std::vector<size_t>> splits = Splits(input.bytes.size());
    if (&input == &inputs.back()) splits.resize(2);  // whole and in bands: it is large
    for (const std::vector<size_t>& cuts : splits) {
      const std::vector<uint8_t> reference = DeflatePieces(input.bytes, cuts, RunsPath::kReference);
      for (RunsPath path : {RunsPath::kPortable, RunsPath::kSse2})
        EXPECT_EQ(DeflatePieces(input.bytes, cuts, path), reference)
            << input.name << ", " << cuts.size() - 1 << " pieces, way " << static_cast<int>(path);
    }
  }
}

TEST(FastDeflateTest, InflatesToTheSameBytesWholeAndCutIntoPieces) {
  for (const Input& input : Inputs()) {
    const size_t n = input.bytes.size();
    for (const std::vector<size_t>& cuts : Splits(n)) {
      const std::vector<uint8_t> stream = DeflatePieces(input.bytes, cuts);
      std::string error;
      EXPECT_EQ(InflateRaw(stream, n, error), input.bytes) << input.name << ", " << cuts.size() - 1 << " pieces";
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
    std::vector<uint8_t> theirs;
    ASSERT_NO_FATAL_FAILURE(DeflateRawWithZlib(input.bytes, 4, Z_RLE, theirs));
    EXPECT_LE(ours.size(), theirs.size() * 105 / 100 + 200) << input.name;
    if (std::string(input.name) == "flat") {
      EXPECT_LT(ours.size(), 1000u);
    }
  }
}

}  // namespace
}  // namespace framelift_cli
