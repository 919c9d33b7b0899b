// Damaged and crafted streams through the C interface: every call returns null or a bitmap, never
// crashes (the sanitizer build checks every access), and a bitmap depends only on the input, never
// on what the heap held before.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "api/both_loops.h"
#include "framelift.h"
#include "support/bit_writer.h"
#include "support/corpus_fixture.h"
#include "support/soiled_heap.h"
#include "support/test_files.h"

namespace framelift_test {
namespace {

// One call in the planned loop, checked against the full loop: every damaged stream must give
// the same result both ways.
BlockResult Call(const std::vector<uint8_t>& stream) {
  const BlockResult planned = CallFrameliftEx(stream, framelift::GrabMode::kPlanned);
  const BlockResult full = CallFrameliftEx(stream, framelift::GrabMode::kFullLoop);
  EXPECT_EQ(planned.bitmap, full.bitmap);
  EXPECT_TRUE(planned.bytes == full.bytes) << "the planned loop and the full loop differ";
  return planned;
}

// Calls twice over differently soiled heaps; both results must be the same.
BlockResult CallTwice(const std::vector<uint8_t>& stream, const std::string& what) {
  SoilHeap(0xA5);
  BlockResult first = Call(stream);
  SoilHeap(0x5A);
  BlockResult second = Call(stream);
  EXPECT_EQ(first.bitmap, second.bitmap) << what;
  EXPECT_TRUE(first.bytes == second.bytes) << what << ": the bitmap depends on stale heap contents";
  return first;
}

// Offsets of every start-code prefix in the first `limit` bytes.
std::vector<size_t> StartCodeOffsets(const std::vector<uint8_t>& stream, size_t limit) {
  std::vector<size_t> offsets;
  for (size_t i = 0; i + 3 < stream.size() && i < limit; ++i)
    if (stream[i] == 0 && stream[i + 1] == 0 && stream[i + 2] == 1) offsets.push_back(i);
  return offsets;
}

const char* const kDamageFixtures[] = {
    "m1_cif_1pic.m1v", "first_m2_422.m2v", "first_m2_tools.m2v", "m2_odd_350x286.m2v",
    "me_fields_16x8.m2v", "me_frames444.m2v", "me_fields_dualprime.m2v", "m2_ps.mpg",
};

TEST(HostileInput, TruncatedStreamsNeverCrash) {
  for (const char* name : kDamageFixtures) {
    const std::vector<uint8_t> stream = Fixture(name);
    std::vector<size_t> cuts;
    for (size_t n = 0; n < 64 && n < stream.size(); n += 3) cuts.push_back(n);  // inside the first headers
    for (size_t offset : StartCodeOffsets(stream, 4096)) {
      for (size_t delta : {1, 2, 3, 4, 6, 9}) cuts.push_back(offset + delta);  // around each start code
    }
    for (int i = 1; i < 24; ++i) cuts.push_back(stream.size() * i / 24);  // inside slices
    cuts.push_back(stream.size() - 1);
    for (size_t cut : cuts) {
      if (cut > stream.size()) continue;
      const std::vector<uint8_t> part(stream.begin(), stream.begin() + cut);
      Call(part);
    }
  }
}

TEST(HostileInput, BitFlipsNeverCrashAndNeverLeakHeapContents) {
  uint32_t seed = 12345;
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
  for (const char* name : kDamageFixtures) {
    const std::vector<uint8_t> original = Fixture(name);
    const size_t limit = std::min<size_t>(original.size(), 48 * 1024);
    std::vector<uint8_t> stream(original.begin(), original.begin() + limit);
    for (int round = 0; round < 24; ++round) {
      std::vector<uint8_t> damaged = stream;
      for (int flips = 0; flips < 1 + round % 4; ++flips) {
        const size_t bit = (next() >> 4) % (damaged.size() * 8);
        damaged[bit / 8] ^= static_cast<uint8_t>(0x80u >> (bit % 8));
      }
      if (round % 6 == 0) {
        CallTwice(damaged, std::string(name) + " flipped, round " + std::to_string(round));
      } else {
        Call(damaged);
      }
    }
  }
}

// --- Crafted streams ---------------------------------------------------------------------------

// 6.2.2.1 sequence_header with default matrices.
void SequenceHeader(BitWriter& w, uint32_t width, uint32_t height) {
  w.StartCode(0x1B3).Bits(width & 0xFFF, 12).Bits(height & 0xFFF, 12).Bits(1, 4).Bits(3, 4);
  w.Bits(0x3FFFF, 18).Bits(1, 1).Bits(20, 10).Bits(0, 1).Bits(0, 1).Bits(0, 1);
}

// 6.2.2.3 sequence_extension (main profile, 4:2:0 unless told otherwise).
void SequenceExtension(BitWriter& w, uint32_t width, uint32_t height, uint32_t chromaFormat = 1) {
  w.StartCode(0x1B5).Bits(1, 4).Bits(0x48, 8).Bits(1, 1).Bits(chromaFormat, 2);
  w.Bits(width >> 12, 2).Bits(height >> 12, 2).Bits(0, 12).Bits(1, 1).Bits(0, 8).Bits(0, 1).Bits(0, 2).Bits(0, 5);
}

// 6.2.3 picture_header; f codes 1 for P and B.
void PictureHeader(BitWriter& w, uint32_t type, uint32_t temporalReference = 0) {
  w.StartCode(0x100).Bits(temporalReference, 10).Bits(type, 3).Bits(0xFFFF, 16);
  if (type == 2 || type == 3) w.Bits(0, 1).Bits(1, 3);
  if (type == 3) w.Bits(0, 1).Bits(1, 3);
  w.Bits(0, 1);
}

// 6.2.3.1 picture_coding_extension for a progressive frame picture.
void PictureCodingExtension(BitWriter& w, uint32_t structure = 3) {
  w.StartCode(0x1B5).Bits(8, 4).Bits(0xFFFF, 16).Bits(0, 2).Bits(structure, 2).Bits(0, 1).Bits(1, 1);
  w.Bits(0, 1).Bits(0, 1).Bits(0, 1).Bits(0, 1).Bits(0, 1).Bits(0, 1).Bits(1, 1).Bits(0, 1);
}

// One MPEG-1 intra macroblock with every DC difference 0 and no AC coefficients.
void GreyIntraMacroblock(BitWriter& w) {
  w.Code("1");  // macroblock_address_increment 1
  w.Code("1");  // macroblock_type: intra
  for (int b = 0; b < 4; ++b) w.Code("100").Code("10");  // dct_dc_size_luminance 0, end of block
  for (int b = 0; b < 2; ++b) w.Code("00").Code("10");   // dct_dc_size_chrominance 0, end of block
}

std::vector<uint8_t> Mpeg1IntraPicture(uint32_t width, uint32_t height) {
  BitWriter w;
  SequenceHeader(w, width, height);
  PictureHeader(w, 1);
  w.StartCode(0x101).Bits(8, 5).Bits(0, 1);
  const uint32_t macroblocks = ((width + 15) / 16) * ((height + 15) / 16);
  for (uint32_t i = 0; i < macroblocks; ++i) GreyIntraMacroblock(w);
  w.StartCode(0x1B7);
  return w.bytes();
}

struct CraftedCase {
  const char* what;
  std::vector<uint8_t> stream;
  int expectBitmap;  // 1 bitmap, 0 null, -1 either
};

std::vector<CraftedCase> CraftedCases() {
  std::vector<CraftedCase> cases;
  cases.push_back({"grey MPEG-1 intra picture 32x32", Mpeg1IntraPicture(32, 32), 1});
  for (auto size : {std::pair<uint32_t, uint32_t>{0, 32}, {32, 0}, {0, 0}}) {
    BitWriter w;
    SequenceHeader(w, size.first, size.second);
    PictureHeader(w, 1);
    w.StartCode(0x101).Bits(8, 5).Bits(0, 1).Code("1 1 100 10");
    cases.push_back({"zero size", w.bytes(), 0});
  }
  {
    // Largest MPEG-2 size, no picture data at all.
    BitWriter w;
    SequenceHeader(w, 16383 & 0xFFF, 16383 & 0xFFF);
    SequenceExtension(w, 16383, 16383);
    PictureHeader(w, 1);
    PictureCodingExtension(w);
    cases.push_back({"16383x16383 without slices", w.bytes(), -1});
  }
  {
    // A P picture first: no reference has been decoded; every macroblock is skipped.
    BitWriter w;
    SequenceHeader(w, 32, 32);
    PictureHeader(w, 2);
    // One slice whose only macroblock is the first, with no motion (forward, zero vector), then
    // the rest of the picture is never reached.
    w.StartCode(0x101).Bits(8, 5).Bits(0, 1).Code("1").Code("001").Code("1").Code("1");
    cases.push_back({"P picture first", w.bytes(), -1});
  }
  {
    // A B picture first, no slices.
    BitWriter w;
    SequenceHeader(w, 48, 32);
    PictureHeader(w, 3);
    cases.push_back({"B picture first without slices", w.bytes(), -1});
  }
  {
    // Slice start codes below the picture's last row and an address increment past the picture.
    BitWriter w;
    SequenceHeader(w, 32, 32);
    PictureHeader(w, 1);
    w.StartCode(0x1AF).Bits(8, 5).Bits(0, 1).Code("1 1 100 10 100 10 100 10 100 10 00 10 00 10");
    w.StartCode(0x103).Bits(8, 5).Bits(0, 1).Code("1 1 100 10 100 10 100 10 100 10 00 10 00 10");
    w.StartCode(0x101).Bits(8, 5).Bits(0, 1);
    w.Code("0000 0001 000").Code("0000 0001 000").Code("0000 0011 000");  // escapes: +66 and more
    w.Code("1 100 10 100 10 100 10 100 10 00 10 00 10");
    cases.push_back({"slice rows and addresses beyond the picture", w.bytes(), -1});
  }
  {
    // A later sequence header that declares a larger picture than the first.
    BitWriter w;
    const std::vector<uint8_t> first = Mpeg1IntraPicture(32, 32);
    std::vector<uint8_t> stream(first.begin(), first.end() - 4);  // without the sequence end
    const std::vector<uint8_t> larger = Mpeg1IntraPicture(640, 480);
    stream.insert(stream.end(), larger.begin(), larger.end());
    cases.push_back({"later sequence header with a larger size", stream, -1});
  }
  {
    // A run of coefficients that overflows the block: run escapes of 63 after the DC.
    BitWriter w;
    SequenceHeader(w, 16, 16);
    PictureHeader(w, 1);
    w.StartCode(0x101).Bits(8, 5).Bits(0, 1).Code("1 1").Code("100");
    for (int i = 0; i < 4; ++i) w.Code("000001").Bits(63, 6).Bits(1, 8);  // escape, run 63, level 1
    w.Code("10");
    cases.push_back({"coefficient runs past the end of the block", w.bytes(), -1});
  }
  {
    // MPEG-2 intra block with extreme escaped levels (no saturation before the inverse DCT).
    BitWriter w;
    SequenceHeader(w, 16, 16);
    SequenceExtension(w, 16, 16);
    PictureHeader(w, 1);
    PictureCodingExtension(w);
    w.StartCode(0x101).Bits(31, 5).Bits(0, 1).Code("1 1").Code("111111111").Bits(2047, 11);  // dct_dc_size 11
    for (int i = 0; i < 63; ++i) w.Code("000001").Bits(0, 6).Bits(i % 2 ? 0x7FF : 0x801, 12);
    w.Code("10");
    cases.push_back({"extreme MPEG-2 levels", w.bytes(), -1});
  }
  return cases;
}

TEST(HostileInput, CraftedStreams) {
  for (const CraftedCase& c : CraftedCases()) {
    const BlockResult result = CallTwice(c.stream, c.what);
    if (c.expectBitmap >= 0) {
      EXPECT_EQ(result.bitmap, c.expectBitmap == 1) << c.what;
    }
  }
}

TEST(HostileInput, GreyIntraPictureIsExactlyGrey) {
  // DC 0 differences from the reset predictor give mid-grey: Y = Cb = Cr = 128 -> RGB 130 each.
  const BlockResult result = CallTwice(Mpeg1IntraPicture(32, 32), "grey");
  ASSERT_TRUE(result.bitmap);
  const uint8_t* rows = result.bytes.data() + 40;
  size_t wrong = 0;
  for (size_t i = 0; i < 32 * 32 * 3; ++i) wrong += rows[i] != 130;
  EXPECT_EQ(wrong, 0u);
}

TEST(HostileInput, PredictedPictureWithoutReferenceShowsTheBlackFill) {
  BitWriter w;
  SequenceHeader(w, 32, 32);
  PictureHeader(w, 3);  // a B picture with no slices: nothing decoded, nothing predicted
  const BlockResult result = CallTwice(w.bytes(), "B first");
  if (!result.bitmap) return;
  const uint8_t* rows = result.bytes.data() + 40;
  size_t nonBlack = 0;
  for (size_t i = 0; i < 32 * 32 * 3; ++i) nonBlack += rows[i] != 0;
  EXPECT_EQ(nonBlack, 0u);
}

}  // namespace
}  // namespace framelift_test
