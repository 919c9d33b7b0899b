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
    framelift_test::DecoderSeam& d = bench;
    EXPECT_EQ(d.Status(), kOk);
    EXPECT_EQ(d.Store().mbWidth, c.mbWidth);
    EXPECT_EQ(d.Store().mbHeight, c.mbHeight);
    EXPECT_EQ(d.Store().mbCount, c.mbWidth * c.mbHeight);
    EXPECT_EQ(d.Store().lumaWidth, c.lumaWidth);
    EXPECT_EQ(d.Store().lumaHeight, c.lumaHeight);
    EXPECT_EQ(d.Store().chromaWidth, c.chromaWidth);
    EXPECT_EQ(d.Store().chromaHeight, c.chromaHeight);
    EXPECT_EQ(d.BlocksPerMacroblock(), c.blocks);
    EXPECT_EQ(d.CodedHorizontalSize(), c.width);
    EXPECT_EQ(d.CodedVerticalSize(), c.height);
    EXPECT_EQ(d.CodedChromaFormat(), c.chromaFormat);
    EXPECT_EQ(d.Reader(0), bench.parser.BitReader());
    EXPECT_EQ(d.Headers(), bench.parser.Headers());
    EXPECT_EQ(d.SecondFieldFlag(), bench.parser.SecondFieldFlag());
    EXPECT_EQ(d.IsMpeg2(), c.mpeg2 ? 1 : 0);
    EXPECT_EQ(d.Reader(1), nullptr);

    // Every plane of every store a B picture touches (all three) is black from its first to its
    // last sample.
    bench.Picture(3);
    uint8_t* const* const stores[3] = {d.Store().newRef, d.Store().oldRef, d.Store().auxFrame};
    for (uint8_t* const* store : stores) {
      const size_t luma = size_t{d.Store().lumaWidth} * d.Store().lumaHeight;
      const size_t chroma = size_t{d.Store().chromaWidth} * d.Store().chromaHeight;
      EXPECT_EQ(store[0][0], 16);
      EXPECT_EQ(store[0][luma - 1], 16);
      EXPECT_EQ(store[1][0], 128);
      EXPECT_EQ(store[1][chroma - 1], 128);
      EXPECT_EQ(store[2][chroma - 1], 128);
    }
    EXPECT_NE(d.Store().newRef[0], d.Store().oldRef[0]);
    EXPECT_NE(d.Store().newRef[0], d.Store().auxFrame[0]);
    EXPECT_NE(d.Store().oldRef[0], d.Store().auxFrame[0]);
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
  framelift_test::DecoderSeam& d = bench;
  auto pending = [&d] {
    int n = 0;
    for (const uint8_t* store : d.Store().unfilledStores) n += store != nullptr;
    return n;
  };
  EXPECT_EQ(pending(), 3);
  bench.Picture(1);
  EXPECT_EQ(pending(), 2);
  ASSERT_NE(d.Store().deferredFill[0], nullptr);
  d.Store().newRef[0][0] = 99;  // the I picture's sample in macroblock 0, which it reconstructed
  d.Store().intraWritten[0] = 1;
  d.Store().newRef[0][16] = 98;  // what the store held in macroblock 1, which it did not
  bench.Picture(2);      // P: the I picture's store is completed, then moves to oldRef
  EXPECT_EQ(pending(), 1);
  EXPECT_EQ(d.Store().deferredFill[0], nullptr);
  EXPECT_EQ(d.Store().oldRef[0][0], 99);
  EXPECT_EQ(d.Store().oldRef[0][16], 16);
  EXPECT_EQ(d.Store().newRef[0][0], 16);
  bench.Picture(3);
  EXPECT_EQ(pending(), 0);
  EXPECT_EQ(d.Store().oldRef[0][0], 99);
  EXPECT_EQ(d.Store().auxFrame[1][0], 128);

  SliceBench field;
  ASSERT_EQ(field.Allocate(32, 32, true), kOk);
  field.Picture(1, 1);  // an I top field
  EXPECT_EQ(field.Store().deferredFill[0], nullptr);
  EXPECT_EQ(field.Store().newRef[0][32], 16);  // a bottom-field line
  EXPECT_EQ(field.Store().newRef[2][0], 128);

  // The output of a store no picture has touched is black as well.
  SliceBench untouched;
  ASSERT_EQ(untouched.Allocate(32, 32, true), kOk);
  untouched.h().picture_coding_type = 3;
  EXPECT_EQ(untouched.Decoder().OutputPlane(0)[0], 16);
  EXPECT_EQ(untouched.Decoder().OutputPlane(1)[0], 128);
}

TEST(PictureStoreTest, DeferredFillBlackensExactlyTheUnwrittenMacroblocksOfEveryPlane) {
  // 3 x 2 macroblocks; the intra picture reconstructed macroblocks 0 and 4. Whatever the store held
  // elsewhere (0x55 here) turns black, in every plane and for every chroma format.
  for (uint8_t chromaFormat : {1, 2, 3}) {
    SCOPED_TRACE(static_cast<int>(chromaFormat));
    SliceBench bench;
    ASSERT_EQ(bench.Allocate(48, 32, true, chromaFormat, 1), kOk);
    framelift_test::DecoderSeam& d = bench;
    bench.Picture(1);
    ASSERT_NE(d.Store().deferredFill[0], nullptr);
    const size_t luma = size_t{d.Store().lumaWidth} * d.Store().lumaHeight;
    const size_t chroma = size_t{d.Store().chromaWidth} * d.Store().chromaHeight;
    std::memset(d.Store().newRef[0], 0x55, luma);
    std::memset(d.Store().newRef[1], 0x55, chroma);
    std::memset(d.Store().newRef[2], 0x55, chroma);
    d.Store().intraWritten[0] = 1;
    d.Store().intraWritten[4] = 1;
    d.Decoder().OutputPlane(0);  // the output completes the store as the next picture would
    EXPECT_EQ(d.Store().deferredFill[0], nullptr);
    const int cw = d.Store().chromaWidth / 3, ch = d.Store().chromaHeight / 2;  // chroma samples of one macroblock
    for (int p = 0; p < 3; ++p) {
      const int width = p == 0 ? d.Store().lumaWidth : d.Store().chromaWidth, height = p == 0 ? d.Store().lumaHeight : d.Store().chromaHeight;
      const int mbw = p == 0 ? 16 : cw, mbh = p == 0 ? 16 : ch;
      const uint8_t black = p == 0 ? 16 : 128;
      for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
          const int mb = (y / mbh) * 3 + x / mbw;
          ASSERT_EQ(d.Store().newRef[p][static_cast<size_t>(y) * width + x], mb == 0 || mb == 4 ? 0x55 : black)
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
    framelift_test::DecoderSeam& d = bench;
    EXPECT_EQ(d.Status(), kClosed);
    EXPECT_EQ(d.Store().newRef[0], nullptr);
    EXPECT_EQ(d.Headers(), nullptr);
    EXPECT_EQ(d.Store().mbCount, 0);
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
  uint8_t* const luma = bench.Store().newRef[0];
  EXPECT_EQ(bench.Allocate(64, 64, true), kInvalid);
  EXPECT_EQ(bench.Store().newRef[0], luma);
  EXPECT_EQ(bench.Store().lumaWidth, 32);

  bench.Decoder().FreeFrames();
  EXPECT_EQ(bench.Status(), kClosed);
  EXPECT_EQ(bench.Store().newRef[0], nullptr);
  EXPECT_EQ(bench.Store().curFrame[0], nullptr);
  EXPECT_EQ(bench.IdctClip()[511], 255);
  EXPECT_EQ(bench.Allocate(64, 64, true), kOk);
  EXPECT_EQ(bench.Store().lumaWidth, 64);
}

TEST(PictureStoreTest, RotateFramesFollowsPictureTypesAndFields) {
  SliceBench bench;
  ASSERT_EQ(bench.Allocate(64, 64, true, 2, 0), kOk);
  framelift_test::DecoderSeam& d = bench;
  uint8_t* const first = d.Store().newRef[0];
  uint8_t* const second = d.Store().oldRef[0];
  uint8_t* const aux = d.Store().auxFrame[0];

  // Open: swap 0, an I picture is written to newRef.
  bench.h().picture_coding_type = 1;
  d.Decoder().RotateFrames(0);
  EXPECT_EQ(d.Store().curFrame[0], first);
  EXPECT_EQ(d.Store().curFrame[1], d.Store().newRef[1]);
  EXPECT_EQ(d.Store().curFrame[2], d.Store().newRef[2]);

  // A P picture pushes the I picture into oldRef.
  bench.Picture(2);
  EXPECT_EQ(d.Store().oldRef[0], first);
  EXPECT_EQ(d.Store().newRef[0], second);
  EXPECT_EQ(d.Store().curFrame[0], second);

  // A B picture rotates nothing and goes to auxFrame.
  bench.Picture(3);
  EXPECT_EQ(d.Store().oldRef[0], first);
  EXPECT_EQ(d.Store().newRef[0], second);
  EXPECT_EQ(d.Store().curFrame[0], aux);
  EXPECT_EQ(d.Store().curFrame[2], d.Store().auxFrame[2]);

  // A bottom-field B picture starts one line down in every plane.
  bench.Picture(3, 2);
  EXPECT_EQ(d.Store().curFrame[0], aux + d.Store().lumaWidth);
  EXPECT_EQ(d.Store().curFrame[1], d.Store().auxFrame[1] + d.Store().chromaWidth);
  EXPECT_EQ(d.Store().curFrame[2], d.Store().auxFrame[2] + d.Store().chromaWidth);

  // A top-field P picture rotates; its second (bottom) field does not, and writes the same store.
  bench.Picture(2, 1);
  EXPECT_EQ(d.Store().oldRef[0], second);
  EXPECT_EQ(d.Store().newRef[0], first);
  EXPECT_EQ(d.Store().curFrame[0], first);
  bench.Picture(2, 2, 1);
  EXPECT_EQ(d.Store().oldRef[0], second);
  EXPECT_EQ(d.Store().curFrame[0], first + d.Store().lumaWidth);

  // Two swaps give every store back.
  d.Decoder().RotateFrames(1);
  d.Decoder().RotateFrames(1);
  EXPECT_EQ(d.Store().newRef[0], first);
  EXPECT_EQ(d.Store().oldRef[0], second);
  EXPECT_EQ(d.Store().auxFrame[0], aux);
}

TEST(PictureStoreTest, ClipTablesSaturate) {
  framelift_test::DecoderSeam d;
  EXPECT_EQ(d.Status(), kClosed);
  for (int i = -384; i <= 639; ++i) {
    ASSERT_EQ(d.PixelClip()[i], i < 0 ? 0 : (i > 255 ? 255 : i)) << i;
  }
  for (int i = -512; i <= 511; ++i) {
    ASSERT_EQ(d.IdctClip()[i], i < -256 ? -256 : (i > 255 ? 255 : i)) << i;
  }
  EXPECT_EQ(d.PixelClip()[-384], 0);
  EXPECT_EQ(d.PixelClip()[300], 255);
  EXPECT_EQ(d.IdctClip()[-512], -256);
}

}  // namespace
}  // namespace framelift
