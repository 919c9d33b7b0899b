// Frame-store geometry, refusals, clearing, rotation and the clip tables of CPictureDecoder.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "decode/picture_decoder.h"
#include "decode/slice_bench.h"

namespace framelift {
namespace {

using framelift_test::SliceBench;

struct GeometryCase {
  const char* name;
  uint16_t width, height;
  bool mpeg2;
  uint8_t progressive, chromaFormat;
  uint16_t mbWidth, mbHeight;
  uint16_t lumaWidth, lumaHeight, chromaWidth, chromaHeight;
  uint8_t blocks;
};

const GeometryCase kGeometry[] = {
    {"sif_mpeg1", 352, 240, false, 1, 1, 22, 15, 352, 240, 176, 120, 6},
    {"interlaced_490", 490, 490, true, 0, 1, 31, 32, 496, 512, 248, 256, 6},
    {"progressive_490", 490, 490, true, 1, 1, 31, 31, 496, 496, 248, 248, 6},
    {"mpeg1_490", 490, 490, false, 0, 1, 31, 31, 496, 496, 248, 248, 6},
    {"width_721", 721, 64, true, 1, 1, 46, 4, 736, 64, 368, 32, 6},
    {"chroma_422", 720, 576, true, 0, 2, 45, 36, 720, 576, 360, 576, 8},
    {"chroma_444", 64, 48, true, 1, 3, 4, 3, 64, 48, 64, 48, 12},
};

TEST(PictureStoreTest, AllocateFramesDerivesGeometryAndStoresReadAsBlack) {
  for (const GeometryCase& c : kGeometry) {
    SCOPED_TRACE(c.name);
    SliceBench bench;
    ASSERT_EQ(bench.Allocate(c.width, c.height, c.mpeg2, c.chromaFormat, c.progressive), kOk);
    CPictureDecoder& d = bench.decoder;
    EXPECT_EQ(d.status, kOk);
    EXPECT_EQ(d.store.mbWidth, c.mbWidth);
    EXPECT_EQ(d.store.mbHeight, c.mbHeight);
    EXPECT_EQ(d.store.mbCount, c.mbWidth * c.mbHeight);
    EXPECT_EQ(d.store.lumaWidth, c.lumaWidth);
    EXPECT_EQ(d.store.lumaHeight, c.lumaHeight);
    EXPECT_EQ(d.store.chromaWidth, c.chromaWidth);
    EXPECT_EQ(d.store.chromaHeight, c.chromaHeight);
    EXPECT_EQ(d.blocksPerMacroblock, c.blocks);
    EXPECT_EQ(d.codedHorizontalSize, c.width);
    EXPECT_EQ(d.codedVerticalSize, c.height);
    EXPECT_EQ(d.codedChromaFormat, c.chromaFormat);
    EXPECT_EQ(d.reader[0], bench.parser.BitReader());
    EXPECT_EQ(d.headers[0], bench.parser.Headers());
    EXPECT_EQ(d.secondField[0], bench.parser.SecondFieldFlag());
    EXPECT_EQ(d.isMpeg2[0], c.mpeg2 ? 1 : 0);
    EXPECT_EQ(d.reader[1], nullptr);

    // Every plane of every store a B picture touches (all three) is black from its first to its
    // last sample.
    bench.Picture(3);
    uint8_t* const* const stores[3] = {d.store.newRef, d.store.oldRef, d.store.auxFrame};
    for (uint8_t* const* store : stores) {
      const size_t luma = size_t{d.store.lumaWidth} * d.store.lumaHeight;
      const size_t chroma = size_t{d.store.chromaWidth} * d.store.chromaHeight;
      EXPECT_EQ(store[0][0], 16);
      EXPECT_EQ(store[0][luma - 1], 16);
      EXPECT_EQ(store[1][0], 128);
      EXPECT_EQ(store[1][chroma - 1], 128);
      EXPECT_EQ(store[2][chroma - 1], 128);
    }
    EXPECT_NE(d.store.newRef[0], d.store.oldRef[0]);
    EXPECT_NE(d.store.newRef[0], d.store.auxFrame[0]);
    EXPECT_NE(d.store.oldRef[0], d.store.auxFrame[0]);
  }
}

TEST(PictureStoreTest, StoresAreFilledWhenAPictureFirstTouchesThem) {
  // A P picture reads both references, a B picture all three stores: each is filled before it. An
  // intra frame picture reads none and replaces every macroblock it reconstructs, so its own store
  // is filled after it, where it reconstructed nothing; an intra field picture leaves the other
  // field's lines, and its store is filled before it. A store a picture writes keeps what was
  // written: never filled twice.
  SliceBench bench;
  ASSERT_EQ(bench.Allocate(32, 32, true), kOk);
  CPictureDecoder& d = bench.decoder;
  auto pending = [&d] {
    int n = 0;
    for (const uint8_t* store : d.store.unfilledStores) n += store != nullptr;
    return n;
  };
  EXPECT_EQ(pending(), 3);
  bench.Picture(1);
  EXPECT_EQ(pending(), 2);
  ASSERT_NE(d.store.deferredFill[0], nullptr);
  d.store.newRef[0][0] = 99;  // the I picture's sample in macroblock 0, which it reconstructed
  d.store.intraWritten[0] = 1;
  d.store.newRef[0][16] = 98;  // what the store held in macroblock 1, which it did not
  bench.Picture(2);      // P: the I picture's store is completed, then moves to oldRef
  EXPECT_EQ(pending(), 1);
  EXPECT_EQ(d.store.deferredFill[0], nullptr);
  EXPECT_EQ(d.store.oldRef[0][0], 99);
  EXPECT_EQ(d.store.oldRef[0][16], 16);
  EXPECT_EQ(d.store.newRef[0][0], 16);
  bench.Picture(3);
  EXPECT_EQ(pending(), 0);
  EXPECT_EQ(d.store.oldRef[0][0], 99);
  EXPECT_EQ(d.store.auxFrame[1][0], 128);

  SliceBench field;
  ASSERT_EQ(field.Allocate(32, 32, true), kOk);
  field.Picture(1, 1);  // an I top field
  EXPECT_EQ(field.decoder.store.deferredFill[0], nullptr);
  EXPECT_EQ(field.decoder.store.newRef[0][32], 16);  // a bottom-field line
  EXPECT_EQ(field.decoder.store.newRef[2][0], 128);

  // The output of a store no picture has touched is black as well.
  SliceBench untouched;
  ASSERT_EQ(untouched.Allocate(32, 32, true), kOk);
  untouched.h().picture_coding_type = 3;
  EXPECT_EQ(untouched.decoder.OutputPlane(0)[0], 16);
  EXPECT_EQ(untouched.decoder.OutputPlane(1)[0], 128);
}

TEST(PictureStoreTest, DeferredFillBlackensExactlyTheUnwrittenMacroblocksOfEveryPlane) {
  // 3 x 2 macroblocks; the intra picture reconstructed macroblocks 0 and 4. Whatever the store held
  // elsewhere (0x55 here) turns black, in every plane and for every chroma format.
  for (uint8_t chromaFormat : {1, 2, 3}) {
    SCOPED_TRACE(static_cast<int>(chromaFormat));
    SliceBench bench;
    ASSERT_EQ(bench.Allocate(48, 32, true, chromaFormat, 1), kOk);
    CPictureDecoder& d = bench.decoder;
    bench.Picture(1);
    ASSERT_NE(d.store.deferredFill[0], nullptr);
    const size_t luma = size_t{d.store.lumaWidth} * d.store.lumaHeight;
    const size_t chroma = size_t{d.store.chromaWidth} * d.store.chromaHeight;
    std::memset(d.store.newRef[0], 0x55, luma);
    std::memset(d.store.newRef[1], 0x55, chroma);
    std::memset(d.store.newRef[2], 0x55, chroma);
    d.store.intraWritten[0] = 1;
    d.store.intraWritten[4] = 1;
    d.OutputPlane(0);  // the output completes the store as the next picture would
    EXPECT_EQ(d.store.deferredFill[0], nullptr);
    const int cw = d.store.chromaWidth / 3, ch = d.store.chromaHeight / 2;  // chroma samples of one macroblock
    for (int p = 0; p < 3; ++p) {
      const int width = p == 0 ? d.store.lumaWidth : d.store.chromaWidth, height = p == 0 ? d.store.lumaHeight : d.store.chromaHeight;
      const int mbw = p == 0 ? 16 : cw, mbh = p == 0 ? 16 : ch;
      const uint8_t black = p == 0 ? 16 : 128;
      for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
          const int mb = (y / mbh) * 3 + x / mbw;
          ASSERT_EQ(d.store.newRef[p][static_cast<size_t>(y) * width + x], mb == 0 || mb == 4 ? 0x55 : black)
              << "plane " << p << " x " << x << " y " << y;
        }
      }
    }
  }
}

struct RefusalCase {
  const char* name;
  uint16_t width, height;
  uint8_t chromaFormat;
  uint8_t scalableMode;  // VideoHeaders coding: 1 data partitioning, 2 spatial
  StatusCode expected;
};

const RefusalCase kRefusals[] = {
    {"reserved_chroma_format", 352, 288, 0, 0, kUnsupported},
    {"data_partitioning", 352, 288, 1, 1, kUnsupported},
    {"zero_width", 0, 288, 1, 0, kBadData},
    {"zero_height", 352, 0, 1, 0, kBadData},
    {"luma_width_beyond_16_bits", 65535, 16, 1, 0, kTooLarge},
    {"luma_height_beyond_16_bits", 16, 65530, 1, 0, kTooLarge},
    {"plane_of_2_31_samples", 65520, 32784, 1, 0, kTooLarge},
    {"luma_plane_above_4096_x_4096", 4112, 4096, 1, 0, kTooLarge},
};

TEST(PictureStoreTest, AllocateFramesRefusesWhatCannotBeDecodedAndStaysReusable) {
  for (const RefusalCase& c : kRefusals) {
    SCOPED_TRACE(c.name);
    SliceBench bench;
    bench.h().hasSequenceScalableExtension = c.scalableMode != 0;
    bench.h().scalable_mode = c.scalableMode;
    EXPECT_EQ(bench.Allocate(c.width, c.height, true, c.chromaFormat), c.expected);
    CPictureDecoder& d = bench.decoder;
    EXPECT_EQ(d.status, kClosed);
    EXPECT_EQ(d.store.newRef[0], nullptr);
    EXPECT_EQ(d.headers[0], nullptr);
    EXPECT_EQ(d.store.mbCount, 0);
    // The object is back in its constructed state and accepts a sound sequence.
    bench.h().hasSequenceScalableExtension = 0;
    EXPECT_EQ(bench.Allocate(32, 32, true, 1), kOk);
  }
}

TEST(PictureStoreTest, SpatialScalabilityIsNotRefusedAtAllocation) {
  SliceBench bench;
  bench.h().hasSequenceScalableExtension = 1;
  bench.h().scalable_mode = 2;
  EXPECT_EQ(bench.Allocate(32, 32, true), kOk);
}

TEST(PictureStoreTest, SecondAllocationIsRefusedUntilFreed) {
  SliceBench bench;
  ASSERT_EQ(bench.Allocate(32, 32, true), kOk);
  uint8_t* const luma = bench.decoder.store.newRef[0];
  EXPECT_EQ(bench.Allocate(64, 64, true), kInvalid);
  EXPECT_EQ(bench.decoder.store.newRef[0], luma);
  EXPECT_EQ(bench.decoder.store.lumaWidth, 32);

  bench.decoder.FreeFrames();
  EXPECT_EQ(bench.decoder.status, kClosed);
  EXPECT_EQ(bench.decoder.store.newRef[0], nullptr);
  EXPECT_EQ(bench.decoder.store.curFrame[0], nullptr);
  EXPECT_EQ(bench.decoder.idctClip[511], 255);
  EXPECT_EQ(bench.Allocate(64, 64, true), kOk);
  EXPECT_EQ(bench.decoder.store.lumaWidth, 64);
}

TEST(PictureStoreTest, RotateFramesFollowsPictureTypesAndFields) {
  SliceBench bench;
  ASSERT_EQ(bench.Allocate(64, 64, true, 2, 0), kOk);
  CPictureDecoder& d = bench.decoder;
  uint8_t* const first = d.store.newRef[0];
  uint8_t* const second = d.store.oldRef[0];
  uint8_t* const aux = d.store.auxFrame[0];

  // Open: swap 0, an I picture is written to newRef.
  bench.h().picture_coding_type = 1;
  d.RotateFrames(0);
  EXPECT_EQ(d.store.curFrame[0], first);
  EXPECT_EQ(d.store.curFrame[1], d.store.newRef[1]);
  EXPECT_EQ(d.store.curFrame[2], d.store.newRef[2]);

  // A P picture pushes the I picture into oldRef.
  bench.Picture(2);
  EXPECT_EQ(d.store.oldRef[0], first);
  EXPECT_EQ(d.store.newRef[0], second);
  EXPECT_EQ(d.store.curFrame[0], second);

  // A B picture rotates nothing and goes to auxFrame.
  bench.Picture(3);
  EXPECT_EQ(d.store.oldRef[0], first);
  EXPECT_EQ(d.store.newRef[0], second);
  EXPECT_EQ(d.store.curFrame[0], aux);
  EXPECT_EQ(d.store.curFrame[2], d.store.auxFrame[2]);

  // A bottom-field B picture starts one line down in every plane.
  bench.Picture(3, 2);
  EXPECT_EQ(d.store.curFrame[0], aux + d.store.lumaWidth);
  EXPECT_EQ(d.store.curFrame[1], d.store.auxFrame[1] + d.store.chromaWidth);
  EXPECT_EQ(d.store.curFrame[2], d.store.auxFrame[2] + d.store.chromaWidth);

  // A top-field P picture rotates; its second (bottom) field does not, and writes the same store.
  bench.Picture(2, 1);
  EXPECT_EQ(d.store.oldRef[0], second);
  EXPECT_EQ(d.store.newRef[0], first);
  EXPECT_EQ(d.store.curFrame[0], first);
  bench.Picture(2, 2, 1);
  EXPECT_EQ(d.store.oldRef[0], second);
  EXPECT_EQ(d.store.curFrame[0], first + d.store.lumaWidth);

  // Two swaps give every store back.
  d.RotateFrames(1);
  d.RotateFrames(1);
  EXPECT_EQ(d.store.newRef[0], first);
  EXPECT_EQ(d.store.oldRef[0], second);
  EXPECT_EQ(d.store.auxFrame[0], aux);
}

TEST(PictureStoreTest, ClipTablesSaturate) {
  CPictureDecoder d;
  EXPECT_EQ(d.status, kClosed);
  for (int i = -384; i <= 639; ++i) {
    ASSERT_EQ(d.pixelClip[i], i < 0 ? 0 : (i > 255 ? 255 : i)) << i;
  }
  for (int i = -512; i <= 511; ++i) {
    ASSERT_EQ(d.idctClip[i], i < -256 ? -256 : (i > 255 ? 255 : i)) << i;
  }
  EXPECT_EQ(d.pixelClip[-384], 0);
  EXPECT_EQ(d.pixelClip[300], 255);
  EXPECT_EQ(d.idctClip[-512], -256);
}

}  // namespace
}  // namespace framelift
