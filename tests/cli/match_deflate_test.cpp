// The deflate with matches: its streams, whole or cut into pieces deflated apart with the bytes
// before them as history and joined as the PNG bands are, inflate with zlib to the same bytes;
// matches are found at every distance code's bounds, across the joins and at the window's far end,
// and never beyond it.
#include "match_deflate.h"

#include <zlib.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "zlib_raw.h"
#include "support/xorshift.h"

namespace framelift_cli {
namespace {

constexpr size_t kWindow = 32768;

using framelift_cli_test::DeflateRawWithZlib;
using framelift_cli_test::InflateRaw;

// data[from, to) deflated with up to `history` bytes before it.
std::vector<uint8_t> DeflatePiece(const std::vector<uint8_t>& data, size_t from, size_t to, size_t history, bool last) {
  std::vector<uint8_t> piece(DeflateMatchesBound(to - from));
  piece.resize(DeflateMatches(data.data() + from, std::min(history, from), to - from, last, piece.data()));
  return piece;
}

// The pieces [cuts[i], cuts[i + 1]) deflated apart, each with all the bytes before it as history
// (or at most `history` of them), the last one ending the stream.
std::vector<uint8_t> DeflatePieces(const std::vector<uint8_t>& data, const std::vector<size_t>& cuts,
                                   size_t history = SIZE_MAX) {
  std::vector<uint8_t> stream;
  for (size_t i = 0; i + 1 < cuts.size(); ++i) {
    const std::vector<uint8_t> piece = DeflatePiece(data, cuts[i], cuts[i + 1], history, i + 2 == cuts.size());
    stream.insert(stream.end(), piece.begin(), piece.end());
  }
  return stream;
}

struct Input {
  std::string name;
  std::vector<uint8_t> bytes;
};

class Maker {
 public:
  uint8_t Random() { return static_cast<uint8_t>(framelift_test::Next(state_) >> 24); }
  void Noise(std::vector<uint8_t>& v, size_t n) {
    for (size_t i = 0; i < n; ++i) v.push_back(Random());
  }
  // v's bytes from `distance` back, `length` of them (overlapping when length > distance).
  static void Copy(std::vector<uint8_t>& v, size_t distance, size_t length) {
    for (size_t i = 0; i < length; ++i) v.push_back(v[v.size() - distance]);
  }

 private:
  uint32_t state_ = 0x9E3779B9u;
};

// The first distance of each distance code (RFC 1951 3.2.5), and the window's far end.
const std::vector<size_t>& DistanceBounds() {
  static const std::vector<size_t> bounds = {1,   2,   3,   4,    5,    7,    9,    13,   17,    25,    33,
                                             49,  65,  97,  129,  193,  257,  385,  513,  769,   1025,  1537,
                                             2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577, 32768};
  return bounds;
}

std::vector<Input> Inputs() {
  Maker make;
  std::vector<Input> inputs;
  inputs.push_back({"empty", {}});
  inputs.push_back({"one byte", {7}});
  inputs.push_back({"flat", std::vector<uint8_t>(100000, 0)});
  Input noise{"noise", {}};
  make.Noise(noise.bytes, 150001);
  inputs.push_back(std::move(noise));
  Input gradient{"gradient", {}};
  for (size_t i = 0; i < 70001; ++i) gradient.bytes.push_back(static_cast<uint8_t>(i / 517));
  inputs.push_back(std::move(gradient));
  // Rows of 3 * 97 + 1 bytes repeated, each with a few changed bytes: matches at one row's
  // distance, cut short.
  Input rows{"repeating rows", {}};
  make.Noise(rows.bytes, 292);
  while (rows.bytes.size() < 60000) {
    Maker::Copy(rows.bytes, 292, 292);
    rows.bytes[rows.bytes.size() - 1 - make.Random()] ^= 1;
  }
  inputs.push_back(std::move(rows));
  // Runs of every length 1..300 and copies of every length 3..258 at the bounds of the distance
  // codes up to 3073 and one less, between noise.
  Input lengths{"every length", {}};
  for (size_t run = 1; run <= 300; ++run) lengths.bytes.insert(lengths.bytes.end(), run, static_cast<uint8_t>(run));
  for (size_t length = 3; length <= 258; ++length) {
    const size_t distance = DistanceBounds()[length % 24] - (length % 2);
    make.Noise(lengths.bytes, std::max<size_t>(distance, 16));
    Maker::Copy(lengths.bytes, std::max<size_t>(distance, 1), length);
  }
  inputs.push_back(std::move(lengths));
  // A block, zeros, and the block again at distances 32767, 32768 (the farthest) and 32769 (too
  // far: coded without it).
  Input far{"window's end", {}};
  for (size_t distance : {32767, 32768, 32769}) {
    make.Noise(far.bytes, 500);
    far.bytes.insert(far.bytes.end(), distance - 500, 0);
    Maker::Copy(far.bytes, distance, 500);
  }
  inputs.push_back(std::move(far));
  return inputs;
}

TEST(MatchDeflateTest, InflatesToTheSameBytesWholeAndCutIntoPieces) {
  for (const Input& input : Inputs()) {
    const size_t n = input.bytes.size();
    // Whole; in the tool's bands of about 98 KiB and in pieces of 32 KiB; in pieces of one to a
    // few bytes at the start; at every cut across the first 40 bytes.
    std::vector<std::vector<size_t>> splits = {{0, n}};
    for (size_t band : {size_t{97937}, kWindow}) {
      std::vector<size_t> cuts = {0};
      while (cuts.back() < n) cuts.push_back(std::min(n, cuts.back() + band));
      if (cuts.size() < 2) cuts.push_back(n);
      splits.push_back(cuts);
    }
    for (size_t cut = 1; cut < std::min<size_t>(n, 40); ++cut) splits.push_back({0, cut, n});
    if (n > 4) splits.push_back({0, 1, 2, 4, n});
    for (size_t history : {SIZE_MAX, size_t{1}, size_t{0}}) {
      for (const std::vector<size_t>& cuts : splits) {
        const std::vector<uint8_t> stream = DeflatePieces(input.bytes, cuts, history);
        std::string error;
        const std::string what = input.name + ", " + std::to_string(cuts.size() - 1) + " pieces, history " +
                                 std::to_string(std::min(history, n));
        EXPECT_EQ(InflateRaw(stream, n, error), input.bytes) << what;
        EXPECT_EQ(error, "") << what;
      }
    }
  }
}

// A 300-byte block of noise repeated after `distance - 300` zeros, or a block of `distance` bytes
// repeated over 300 bytes: coded as a match, whole or with a join just before the copy, its
// history holding the first block.
TEST(MatchDeflateTest, FindsMatchesAtEveryDistanceCodesBoundsAndAcrossJoins) {
  constexpr size_t kBlock = 300;
  for (size_t bound : DistanceBounds()) {
    for (size_t distance : {bound - 1, bound}) {
      if (distance < 2) continue;  // distance 1 is a run
      Maker make;
      std::vector<uint8_t> data;
      make.Noise(data, std::min(distance, kBlock));
      if (distance > kBlock) data.insert(data.end(), distance - kBlock, 0);
      const size_t join = data.size();
      Maker::Copy(data, distance, kBlock);
      std::string error;
      const std::vector<uint8_t> whole = DeflatePieces(data, {0, data.size()});
      EXPECT_EQ(InflateRaw(whole, data.size(), error), data) << distance << error;
      const std::vector<uint8_t> joined = DeflatePieces(data, {0, join, data.size()});
      EXPECT_EQ(InflateRaw(joined, data.size(), error), data) << distance << error;
      // The copy: a length code, a distance code and a block header, against 300 literals.
      const std::vector<uint8_t> copy = DeflatePiece(data, join, data.size(), SIZE_MAX, true);
      EXPECT_LT(copy.size(), 64u) << "distance " << distance;
      if (distance >= kBlock) {  // else the copy repeats itself
        const std::vector<uint8_t> literals = DeflatePiece(data, join, data.size(), 0, true);
        EXPECT_GT(literals.size(), kBlock - 10) << "distance " << distance;
      }
    }
  }
}

// History beyond the window is not used, however much is given; matches just within it are.
TEST(MatchDeflateTest, HistoryReachesBackOneWindow) {
  Maker make;
  for (size_t distance : {kWindow, kWindow + 1, kWindow + 1000}) {
    std::vector<uint8_t> data;
    make.Noise(data, 300);
    data.insert(data.end(), distance - 300, 0);
    const size_t join = data.size();
    Maker::Copy(data, distance, 300);
    std::string error;
    EXPECT_EQ(InflateRaw(DeflatePieces(data, {0, join, data.size()}), data.size(), error), data) << distance << error;
    const std::vector<uint8_t> copy = DeflatePiece(data, join, data.size(), SIZE_MAX, true);
    if (distance <= kWindow) {
      EXPECT_LT(copy.size(), 64u) << distance;
    } else {
      EXPECT_GT(copy.size(), 290u) << distance;
    }
  }
}

// Noise is stored, never larger than its bound; flat input shrinks to a few hundred bytes; the
// repeating rows to far less than runs alone could give; nothing much larger than zlib's level 4
// with filtered data's strategy, as the tool used before.
TEST(MatchDeflateTest, SizesStayNearZlibsAndWithinTheBound) {
  for (const Input& input : Inputs()) {
    const size_t n = input.bytes.size();
    std::vector<uint8_t> ours(DeflateMatchesBound(n));
    const size_t written = DeflateMatches(input.bytes.data(), 0, n, true, ours.data());
    ASSERT_GT(written, 0u);
    ASSERT_LE(written, ours.size()) << input.name;
    std::vector<uint8_t> theirs;
    ASSERT_NO_FATAL_FAILURE(DeflateRawWithZlib(input.bytes, 4, Z_FILTERED, theirs));
    EXPECT_LE(written, theirs.size() * 105 / 100 + 200) << input.name;
    if (input.name == "noise") {
      EXPECT_LE(written, n + 5 * (n / 65535 + 1) + 8);
    }
    if (input.name == "flat") {
      EXPECT_LT(written, 1000u);
    }
    if (input.name == "repeating rows") {
      EXPECT_LT(written, n / 10);
    }
  }
}

}  // namespace
}  // namespace framelift_cli
