// The block decoders read a block far from the end of the data without end tests, and near the end
// with every end-of-data rule. Over random bits (garbage as much as codes) both ways must decode
// the same block, fault, predictors and position whenever the data does not run out.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "decode/decoder_seam.h"
#include "decode/picture_decoder.h"
#include "syntax/video_headers.h"
#include "support/xorshift.h"

namespace framelift {
namespace {

using framelift_test::Next;

struct BlockResult {
  std::vector<int16_t> block;
  uint8_t fault;
  DcPredictors dc;
  uint32_t bytePosition;
  uint32_t bitPosition;
  StatusCode status;
};

class ReadPathsTest : public ::testing::Test {
 protected:
  ReadPathsTest() {
    seam.BindHeaders(headers);
    headers.chroma_format = 1;
    for (int i = 0; i < 64; ++i) {
      headers.intra_quantiser_matrix[i] = static_cast<uint8_t>(8 + i);
      headers.non_intra_quantiser_matrix[i] = static_cast<uint8_t>(16 + i / 2);
    }
  }

  // Decodes one block of `kind` (0..3: MPEG-1 intra, MPEG-1 non-intra, MPEG-2 intra, MPEG-2
  // non-intra) from the first `size` bytes of `bits`, starting at bit `start`.
  BlockResult Decode(int kind, const std::vector<uint8_t>& bits, size_t size, uint32_t start, uint8_t index) {
    seam.ClearBlocks();
    seam.Fault() = 0;
    DcPredictors dc;
    dc.y = 5;
    dc.cb = -3;
    dc.cr = 100;
    seam.SliceReader().Attach(bits.data(), static_cast<uint32_t>(size), start / 8, start % 8, kOk);
    if (kind == 0) seam.Decoder().DecodeMpeg1IntraBlock(index, dc);
    if (kind == 1) seam.Decoder().DecodeMpeg1NonIntraBlock(index);
    if (kind == 2) seam.Decoder().DecodeMpeg2IntraBlock(index, dc);
    if (kind == 3) seam.Decoder().DecodeMpeg2NonIntraBlock(index);
    const int16_t* b = seam.Block(index);
    return BlockResult{std::vector<int16_t>(b, b + 64), seam.Fault(), dc,
                       seam.SliceReader().BytePosition(), seam.SliceReader().BitPosition(),
                       seam.SliceReader().Status()};
  }

  VideoHeaders headers;
  framelift_test::DecoderSeam seam;
};

TEST_F(ReadPathsTest, FastAndExactReadsDecodeTheSameBlocks) {
  uint32_t state = 0x510E527Fu;
  int compared = 0;
  for (int trial = 0; trial < 20000; ++trial) {
    // Mostly short codes: bytes biased towards set leading bits, with some zero runs for the long
    // codes and escapes.
    std::vector<uint8_t> bits(640);
    for (auto& b : bits) {
      const uint32_t r = Next(state);
      b = static_cast<uint8_t>((r & 3) == 0 ? (r >> 8) & 0x0F : (r >> 8) | 0x40);
    }
    const int kind = static_cast<int>(Next(state) % 4);
    headers.picture_coding_type = Next(state) % 8 == 0 ? 4 : 1;
    headers.intra_vlc_format = static_cast<uint8_t>(Next(state) % 2);
    headers.alternate_scan = static_cast<uint8_t>(Next(state) % 2);
    headers.intra_dc_precision = static_cast<uint8_t>(Next(state) % 4);
    seam.QuantiserScale() = static_cast<uint8_t>(1 + Next(state) % 112);
    const uint8_t index = static_cast<uint8_t>(Next(state) % 6);
    const uint32_t start = Next(state) % 8;
    const BlockResult far = Decode(kind, bits, bits.size(), start, index);
    ASSERT_EQ(far.status, kOk);
    // The same bits ending a few bytes after the block, or inside it.
    const uint32_t used = far.bytePosition + 1;
    const size_t size = used + Next(state) % 24;
    const BlockResult near = Decode(kind, bits, size < bits.size() ? size : bits.size(), start, index);
    if (near.status != kOk) continue;  // the shorter data ran out: another result is right there
    ++compared;
    ASSERT_EQ(near.block, far.block) << "trial " << trial;
    ASSERT_EQ(near.fault, far.fault) << "trial " << trial;
    ASSERT_EQ(near.dc.y, far.dc.y);
    ASSERT_EQ(near.dc.cb, far.dc.cb);
    ASSERT_EQ(near.dc.cr, far.dc.cr);
    ASSERT_EQ(near.bytePosition, far.bytePosition) << "trial " << trial;
    ASSERT_EQ(near.bitPosition, far.bitPosition) << "trial " << trial;
  }
  EXPECT_GT(compared, 10000);
}

// A macroblock read at once (one register copy of the reader for all its blocks: every block of an
// intra macroblock, the coded ones of another) must give what its blocks read one by one give:
// every block, the fault and where it stopped, the predictors and the position, in 4:2:0, 4:2:2
// and 4:4:4 (whose chroma blocks take their own matrices), far from the end of the data and near it.
TEST_F(ReadPathsTest, MacroblockReadAtOnceEqualsItsBlocksOneByOne) {
  for (int i = 0; i < 64; ++i) {
    headers.chroma_intra_quantiser_matrix[i] = static_cast<uint8_t>(100 - i);
    headers.chroma_non_intra_quantiser_matrix[i] = static_cast<uint8_t>(90 - i);
  }
  struct MacroblockResult {
    std::vector<int16_t> blocks;
    int last;
    uint8_t fault;
    DcPredictors dc;
    uint32_t bytePosition, bitPosition;
    StatusCode status;
  };
  // Way 0: the macroblock at once; way 1: block by block, stopping at a fault. `pattern` 0: intra.
  auto run = [this](int way, uint32_t pattern, const std::vector<uint8_t>& bits, size_t size, uint32_t start) {
    seam.ClearBlocks();
    seam.Fault() = 0;
    seam.SliceReader().Attach(bits.data(), static_cast<uint32_t>(size), start / 8, start % 8, kOk);
    DcPredictors dc;
    dc.y = 17;
    dc.cb = 40;
    dc.cr = -9;
    const int count = seam.BlocksPerMacroblock();
    int last = -1;
    if (way == 0) {
      last = pattern == 0 ? seam.Decoder().DecodeMpeg2IntraBlocks(dc) : seam.Decoder().DecodeMpeg2NonIntraBlocks(pattern);
    } else {
      for (int i = 0; i < count && seam.Fault() == 0; ++i) {
        if (pattern != 0 && ((pattern >> (count - 1 - i)) & 1) == 0) continue;
        last = i;
        if (pattern == 0) {
          seam.Decoder().DecodeMpeg2IntraBlock(static_cast<uint8_t>(i), dc);
        } else {
          seam.Decoder().DecodeMpeg2NonIntraBlock(static_cast<uint8_t>(i));
        }
      }
    }
    const int16_t* b = seam.Block(0);
    return MacroblockResult{std::vector<int16_t>(b, b + 64 * seam.BlocksPerMacroblock()), last, seam.Fault(), dc,
                            seam.SliceReader().BytePosition(), seam.SliceReader().BitPosition(),
                            seam.SliceReader().Status()};
  };
  uint32_t state = 0x1F83D9ABu;
  int faults = 0, whole = 0;
  for (int trial = 0; trial < 8000; ++trial) {
    std::vector<uint8_t> bits(4096);
    // Biased codes, raw garbage, mostly zero bits (long codes, escapes), or a valid macroblock of
    // long blocks (escapes), which reaches far past any one block's reach.
    const int mix = trial % 4;
    for (auto& b : bits) {
      const uint32_t r = Next(state);
      if (mix == 0) b = static_cast<uint8_t>((r & 3) == 0 ? (r >> 8) & 0x0F : (r >> 8) | 0x40);
      if (mix == 1) b = static_cast<uint8_t>(r >> 8);
      if (mix == 2) b = static_cast<uint8_t>((r & 7) == 0 ? r >> 8 : (r >> 8) & 0x03);
    }
    headers.chroma_format = static_cast<uint8_t>(1 + Next(state) % 3);
    seam.BlocksPerMacroblock() = static_cast<uint8_t>(4 + 2 * (headers.chroma_format == 3 ? 4 : headers.chroma_format));
    headers.intra_vlc_format = static_cast<uint8_t>(Next(state) % 2);
    const int count = seam.BlocksPerMacroblock();
    const uint32_t pattern = Next(state) % 2 == 0 ? 0 : 1 + Next(state) % ((1u << count) - 1);
    if (mix == 3) {
      size_t at = 0;
      auto put = [&bits, &at](uint32_t value, int n) {
        for (int k = n - 1; k >= 0; --k, ++at) {
          const uint8_t mask = static_cast<uint8_t>(0x80 >> (at % 8));
          bits[at / 8] = static_cast<uint8_t>(((value >> k) & 1) != 0 ? bits[at / 8] | mask : bits[at / 8] & ~mask);
        }
      };
      for (int i = 0; i < count; ++i) {
        if (pattern != 0 && ((pattern >> (count - 1 - i)) & 1) == 0) continue;
        if (pattern == 0) {
          if (i < 4) put(4, 3); else put(0, 2);  // dct_dc_size 0 (Tables B-12, B-13)
        }
        for (int k = 1 + static_cast<int>(Next(state) % 60); k > 0; --k) {
          put(1, 6);  // escape, run 0, a 12-bit signed_level other than 0 and -2048
          put(0, 6);
          put(1 + Next(state) % 2047, 12);
        }
        if (pattern == 0 && headers.intra_vlc_format != 0) put(6, 4); else put(2, 2);  // end_of_block
      }
    }
    headers.alternate_scan = static_cast<uint8_t>(Next(state) % 2);
    headers.intra_dc_precision = static_cast<uint8_t>(Next(state) % 4);
    seam.QuantiserScale() = static_cast<uint8_t>(1 + Next(state) % 112);
    const uint32_t start = mix == 3 ? 0 : Next(state) % 8;
    // All the data, or data ending a few bytes after the macroblock or inside it.
    size_t size = bits.size();
    if (Next(state) % 2 == 0) {
      size = run(1, pattern, bits, size, start).bytePosition + Next(state) % 24;
      if (size > bits.size()) size = bits.size();
    }
    const MacroblockResult once = run(0, pattern, bits, size, start);
    const MacroblockResult byBlock = run(1, pattern, bits, size, start);
    faults += once.fault;
    whole += once.fault == 0 && size == bits.size();
    ASSERT_EQ(once.blocks, byBlock.blocks) << "trial " << trial;
    ASSERT_EQ(once.last, byBlock.last) << "trial " << trial;
    ASSERT_EQ(once.fault, byBlock.fault) << "trial " << trial;
    ASSERT_EQ(once.dc.y, byBlock.dc.y) << "trial " << trial;
    ASSERT_EQ(once.dc.cb, byBlock.dc.cb) << "trial " << trial;
    ASSERT_EQ(once.dc.cr, byBlock.dc.cr) << "trial " << trial;
    ASSERT_EQ(once.bytePosition, byBlock.bytePosition) << "trial " << trial;
    ASSERT_EQ(once.bitPosition, byBlock.bitPosition) << "trial " << trial;
    ASSERT_EQ(once.status, byBlock.status) << "trial " << trial;
  }
  EXPECT_GT(faults, 500);
  EXPECT_GT(whole, 500);
}

}  // namespace
}  // namespace framelift
