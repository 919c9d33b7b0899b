// Damage in a gathered stream: how a loss reaches pictures through their references, and the
// damaged bytes followed through SeekStart.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli_test_support.h"
#include "media/damage.h"
#include "media/seek_start.h"

namespace framelift::media {
namespace {

using Bytes = std::vector<uint8_t>;

// A stream of frame pictures of the given types ('I', 'P', 'B'), each a picture header and one
// slice of 20 bytes, after a sequence header; `at[i]` is the offset of picture i.
struct Synthetic {
  Bytes bytes;
  std::vector<uint64_t> at;
};

Synthetic Pictures(const std::string& types) {
  Synthetic s;
  s.bytes = {0, 0, 1, 0xB3, 0x0B, 0x00, 0x90, 0x13, 0xFF, 0xFF, 0xE0, 0x18};
  for (const char type : types) {
    s.at.push_back(s.bytes.size());
    const uint8_t code = type == 'I' ? 1 : type == 'P' ? 2 : 3;
    s.bytes.insert(s.bytes.end(), {0, 0, 1, 0x00, 0x00, static_cast<uint8_t>(code << 3), 0xFF, 0xF8});
    s.bytes.insert(s.bytes.end(), {0, 0, 1, 0x01});
    s.bytes.insert(s.bytes.end(), 20, 0x55);
  }
  return s;
}

TEST(DamageTest, ALossReachesThePicturesPredictedFromIt) {
  //                      0123456789
  const Synthetic s = Pictures("IPBBPBBIBBP");
  const auto inside = [&](int picture) { return ByteRange{s.at[picture] + 12, s.at[picture] + 14}; };
  const auto before = [&](int picture) { return ByteRange{s.at[picture], s.at[picture]}; };  // lost between
  struct Case {
    const char* what;
    DamageList damage;
    size_t pictures;       // the stream's first pictures judged
    PictureDamage last;    // the damage of the last of them
    int lastIntact;        // the picture after which LastIntactCut cuts (-1: none)
  } cases[] = {
      {"no loss", {}, 11, PictureDamage::kIntact, 10},
      {"a loss in the I frame reaches its P frames", {inside(0)}, 5, PictureDamage::kReferences, -1},
      {"...and the B frames between them", {inside(0)}, 6, PictureDamage::kReferences, -1},
      {"the next I frame is intact", {inside(0)}, 8, PictureDamage::kIntact, 7},
      {"the B frames after it predict from the damaged P frame", {inside(0)}, 9, PictureDamage::kReferences, 7},
      {"the P frame after them is intact", {inside(0)}, 11, PictureDamage::kIntact, 10},
      {"a loss in a B frame is its own", {inside(2)}, 3, PictureDamage::kOwnBytes, 1},
      {"and reaches no other frame", {inside(2)}, 5, PictureDamage::kIntact, 4},
      {"bytes lost between frames (perhaps a P frame) reach the P frame after", {before(4)}, 5,
       PictureDamage::kReferences, 3},
      {"but not the I frame after", {before(7)}, 8, PictureDamage::kIntact, 7},
      {"whose B frames predict from before the loss", {before(7)}, 9, PictureDamage::kReferences, 7},
      {"a loss at the end of the stream", {{s.bytes.size() - 1, s.bytes.size()}}, 11, PictureDamage::kOwnBytes, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const size_t size = c.pictures < s.at.size() ? s.at[c.pictures] : s.bytes.size();
    EXPECT_EQ(LastPictureDamage(s.bytes.data(), size, c.damage), c.last);
    const size_t intactEnd = c.lastIntact < 0 ? 0
                             : static_cast<size_t>(c.lastIntact) + 1 < s.at.size() ? s.at[c.lastIntact + 1]
                                                                                    : s.bytes.size();
    EXPECT_EQ(LastIntactCut(s.bytes.data(), size, c.damage), intactEnd);
  }
}

TEST(DamageTest, SeekStartMapsTheBytesItKeepsToTheInput) {
  // Two pictures before the sequence header are dropped, then the headers, the I picture and
  // those after it are kept: damage in the input lands on the same bytes of the output.
  const Synthetic tail = Pictures("IPB");
  Bytes input = {0, 0, 1, 0, 0, 0x10, 0xFF, 0xF8, 0, 0, 1, 1, 9, 9, 9, 9};
  const uint64_t shift = input.size();
  input.insert(input.end(), tail.bytes.begin(), tail.bytes.end());
  SeekStart start;
  Bytes out;
  start.Push(input.data(), 7, out);
  start.Push(input.data() + 7, input.size() - 7, out);
  start.Finish(out);
  ASSERT_EQ(out, tail.bytes);
  DamageList mapped;
  start.Map().Translate({{shift + tail.at[1] + 3, shift + tail.at[1] + 5}, {2, 3}, {shift + tail.at[2], shift + tail.at[2]}},
                        out.size(), mapped);
  EXPECT_EQ(mapped, (DamageList{{tail.at[1] + 3, tail.at[1] + 5}, {tail.at[2], tail.at[2]}}));
}

}  // namespace
}  // namespace framelift::media
