// Cutting long streams at a picture start code, and peeking at the first sequence header.
#include <gtest/gtest.h>

#include "cli_test_support.h"
#include "media/sequence_peek.h"
#include "media/start_code.h"
#include "media/stream_cut.h"

namespace framelift::media {
namespace {

using framelift_cli_test::Corpus;
using framelift_cli_test::ReadFile;
using framelift_cli_test::StreamBuilder;

int CountPictures(const uint8_t* data, size_t size) {
  int pictures = 0;
  for (size_t i = 0; i + 3 < size; ++i)
    if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1 && data[i + 3] == 0) ++pictures;
  return pictures;
}

bool StartsWithPictureStartCode(const std::vector<uint8_t>& stream, size_t at) {
  return at + 4 <= stream.size() && stream[at] == 0 && stream[at + 1] == 0 && stream[at + 2] == 1 &&
         stream[at + 3] == 0;
}

TEST(StreamCutTest, CutsFramePicturesAtPictureNPlusOne) {
  StreamBuilder stream;
  stream.Sequence(352, 288, 1);
  std::vector<size_t> starts;
  for (int i = 0; i < 5; ++i) {
    starts.push_back(stream.Size());
    stream.Picture();
  }
  stream.StartCode(0xB7);
  const std::vector<uint8_t>& bytes = stream.Bytes();
  for (int n = 1; n < 5; ++n) EXPECT_EQ(CutBeforePicture(bytes.data(), bytes.size(), n), starts[n]) << n;
  // No more pictures than asked for: the whole stream, sequence end code included.
  EXPECT_EQ(CutBeforePicture(bytes.data(), bytes.size(), 5), bytes.size());
  EXPECT_EQ(CutBeforePicture(bytes.data(), bytes.size(), 30), bytes.size());
  EXPECT_EQ(CutBeforePicture(bytes.data(), bytes.size(), 0), bytes.size());
}

TEST(StreamCutTest, KeepsFieldPairsTogether) {
  // Frame, then field pairs (top, bottom), then a frame, in MPEG-2 syntax.
  const uint8_t structures[] = {3, 1, 2, 2, 1, 3};
  StreamBuilder stream;
  stream.Sequence(720, 576, 2);
  std::vector<size_t> starts;
  for (uint8_t structure : structures) {
    starts.push_back(stream.Size());
    stream.Picture(structure);
  }
  const std::vector<uint8_t>& bytes = stream.Bytes();
  // {N, pictures handed over}: a cut after a first field moves before it.
  const int cases[][2] = {{1, 1}, {2, 1}, {3, 3}, {4, 3}, {5, 5}};
  for (const auto& c : cases)
    EXPECT_EQ(CutBeforePicture(bytes.data(), bytes.size(), c[0]), starts[c[1]]) << "N=" << c[0];

  // A lone first field is kept when it is the only picture asked for.
  StreamBuilder fields;
  fields.Sequence(720, 576, 2).Picture(1);
  const size_t second = fields.Size();
  fields.Picture(2);
  EXPECT_EQ(CutBeforePicture(fields.Bytes().data(), fields.Size(), 1), second);
}

TEST(StreamCutTest, ThirtyOfThirtyOnePicturesOfTheCorpus) {
  const std::vector<uint8_t> stream = ReadFile(Corpus("m1_cif_ipb_31.m1v"));
  ASSERT_EQ(CountPictures(stream.data(), stream.size()), 31);
  const size_t cut = CutBeforePicture(stream.data(), stream.size(), 30);
  EXPECT_TRUE(StartsWithPictureStartCode(stream, cut));
  EXPECT_EQ(CountPictures(stream.data(), cut), 30);
  const size_t three = CutBeforePicture(stream.data(), stream.size(), 3);
  EXPECT_TRUE(StartsWithPictureStartCode(stream, three));
  EXPECT_EQ(CountPictures(stream.data(), three), 3);
}

TEST(StreamCutTest, FieldStreamOfTheCorpusEndsOnASecondField) {
  // me_fields_ipbb.m2v: 14 field pictures, 7 frames.
  const std::vector<uint8_t> stream = ReadFile(Corpus("me_fields_ipbb.m2v"));
  ASSERT_EQ(CountPictures(stream.data(), stream.size()), 14);
  for (int n = 2; n <= 13; ++n) {
    const size_t cut = CutBeforePicture(stream.data(), stream.size(), n);
    EXPECT_TRUE(StartsWithPictureStartCode(stream, cut)) << n;
    EXPECT_EQ(CountPictures(stream.data(), cut), n - n % 2) << n;
  }
}

TEST(StreamCutTest, DamagedDataStaysInBounds) {
  // A picture coding extension cut short at the end, start code prefixes at the very end.
  const std::vector<std::vector<uint8_t>> streams = {
      {}, {0, 0, 1}, {0, 0, 1, 0}, {0, 0, 1, 0, 0, 0, 1, 0xB5, 0x8F}, {0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1}};
  for (const auto& stream : streams) {
    const size_t cut = CutBeforePicture(stream.data(), stream.size(), 1);
    EXPECT_LE(cut, stream.size());
  }
  EXPECT_EQ(CutBeforePicture(nullptr, 0, 1), 0u);
}

TEST(SequencePeekTest, ReadsAspectSyntaxAndDisplaySize) {
  StreamBuilder m1;
  m1.Sequence(352, 288, 8).Picture();
  SequencePeek peek = PeekSequence(m1.Bytes().data(), m1.Size());
  EXPECT_TRUE(peek.found);
  EXPECT_EQ(peek.aspectRatioInformation, 8);
  EXPECT_FALSE(peek.isMpeg2);
  EXPECT_EQ(peek.horizontalSize, 352);
  EXPECT_EQ(peek.verticalSize, 288);
  EXPECT_EQ(peek.displayHorizontalSize, 0);

  // Sequence extension, then a sequence display extension with and without colour description:
  // display_horizontal_size 704, marker bit, display_vertical_size 576, 3 spare bits.
  for (const bool colour : {false, true}) {
    StreamBuilder m2;
    m2.Sequence(720, 576, 3).StartCode(0xB5, {0x14, 0x8A, 0x00, 0x01, 0x00, 0x00});
    std::vector<uint8_t> display = {static_cast<uint8_t>(0x20 | (colour ? 1 : 0))};
    if (colour) display.insert(display.end(), {1, 1, 1});
    display.insert(display.end(), {0x0B, 0x02, 0x12, 0x00});
    m2.StartCode(0xB5, display).StartCode(0xB8, {0, 0, 0, 0}).Picture(3);
    peek = PeekSequence(m2.Bytes().data(), m2.Size());
    EXPECT_TRUE(peek.isMpeg2) << colour;
    EXPECT_EQ(peek.aspectRatioInformation, 3) << colour;
    EXPECT_EQ(peek.displayHorizontalSize, 704) << colour;
    EXPECT_EQ(peek.displayVerticalSize, 576) << colour;
    EXPECT_EQ(peek.horizontalSize, 720) << colour;
    EXPECT_EQ(peek.verticalSize, 576) << colour;
  }

  // The sequence extension's size bits: horizontal_size_extension 1, vertical_size_extension 2 on
  // 12-bit values 16 and 8 give 4112 x 8200 (a picture the matrix choice must see as large).
  StreamBuilder large;
  large.Sequence(16, 8, 1).StartCode(0xB5, {0x14, 0x8A, 0xC0, 0x01, 0x00, 0x00}).Picture(3);
  peek = PeekSequence(large.Bytes().data(), large.Size());
  EXPECT_EQ(peek.horizontalSize, 4096 + 16);
  EXPECT_EQ(peek.verticalSize, 8192 + 8);

  // The corpus: an MPEG-2 stream with a sequence display extension of 1280 x 720.
  const std::vector<uint8_t> stream = ReadFile(Corpus("first_m2_709.m2v"));
  peek = PeekSequence(stream.data(), stream.size());
  EXPECT_TRUE(peek.isMpeg2);
  EXPECT_EQ(peek.aspectRatioInformation, 3);
  EXPECT_EQ(peek.displayHorizontalSize, 1280);
  EXPECT_EQ(peek.displayVerticalSize, 720);
}

TEST(SequencePeekTest, ShortOrMissingHeadersAreNotFound) {
  StreamBuilder cut;
  cut.Sequence(720, 576, 3);
  std::vector<uint8_t> bytes = cut.Bytes();
  bytes.resize(7);  // aspect_ratio_information not in the data
  EXPECT_FALSE(PeekSequence(bytes.data(), bytes.size()).found);
  const std::vector<uint8_t> noSequence = {0, 0, 1, 0, 1, 2, 3, 4, 5, 6};
  EXPECT_FALSE(PeekSequence(noSequence.data(), noSequence.size()).found);
  // A display extension cut short leaves the display size unknown.
  StreamBuilder shortDisplay;
  shortDisplay.Sequence(720, 576, 3).StartCode(0xB5, {0x14, 0x8A, 0, 1, 0, 0}).StartCode(0xB5, {0x21, 1, 1});
  const SequencePeek peek = PeekSequence(shortDisplay.Bytes().data(), shortDisplay.Size());
  EXPECT_TRUE(peek.isMpeg2);
  EXPECT_EQ(peek.displayHorizontalSize, 0);
}

}  // namespace
}  // namespace framelift::media

namespace framelift::media {
namespace {

TEST(StreamCutTest, CutterFedInChunksFindsTheSameCut) {
  // As the tool reads: the stream grows chunk by chunk and the cut is asked for after each.
  for (const char* name : {"m1_cif_ipb_31.m1v", "me_fields_ipbb.m2v", "m2_576i_frame.m2v"}) {
    const std::vector<uint8_t> stream = framelift_cli_test::ReadFile(framelift_cli_test::Corpus(name));
    for (const int pictures : {1, 2, 5, 30}) {
      const size_t whole = CutBeforePicture(stream.data(), stream.size(), pictures);
      for (const size_t chunk : {size_t{1}, size_t{7}, size_t{4096}}) {
        if (chunk == 1 && stream.size() > 300000) continue;
        PictureCutter cutter(pictures);
        size_t cut = stream.size();
        for (size_t have = std::min(chunk, stream.size());; have = std::min(have + chunk, stream.size())) {
          cut = cutter.Scan(stream.data(), have);
          if (cutter.Found()) break;
          if (have == stream.size()) break;
        }
        EXPECT_EQ(cut, whole) << name << " " << pictures << " pictures, chunks of " << chunk;
        if (cutter.Found()) {
          EXPECT_LT(cut, stream.size());
        }
      }
    }
  }
}

// FindStartCode over every start offset of small buffers, against the byte-by-byte definition: a
// prefix counts only while its code byte lies inside; every buffer tail and length is hit.
TEST(StartCodeTest, EveryOffsetAndLengthMatchesTheDefinition) {
  const std::vector<uint8_t> bytes = {0, 0, 1, 0xB3, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0xFF, 0, 1, 0, 0, 1};
  for (size_t size = 0; size <= bytes.size(); ++size) {
    for (size_t from = 0; from <= size + 1; ++from) {
      size_t expected = size;
      for (size_t i = from; i + 3 < size; ++i) {
        if (bytes[i] == 0 && bytes[i + 1] == 0 && bytes[i + 2] == 1) {
          expected = i;
          break;
        }
      }
      EXPECT_EQ(FindStartCode(bytes.data(), size, from), expected) << "size " << size << " from " << from;
    }
  }
}

}  // namespace
}  // namespace framelift::media
