// DecodeMacroblock reads the macroblock header through a register copy of the slice reader far from
// the end of the data, and through the slice reader itself near the end. Over random bits, in every
// picture kind the header syntax knows, both ways must give the same modes, vectors, pattern,
// fault and position whenever the data does not run out.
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

// Copy of everything one macroblock decode leaves in the seam. The next Decode call overwrites
// that state, so the first run has to be saved by value before the second starts.
struct HeaderResult {
  int32_t result;
  uint8_t fault;
  uint8_t type;
  uint8_t quantiserScale;
  uint16_t codedBlocks;
  MacroblockModes modes;
  int16_t pmv[2][2][2];
  uint32_t bytePosition;
  uint32_t bitPosition;
  StatusCode status;
};

class MacroblockReadPathsTest : public ::testing::Test {
 protected:
  MacroblockReadPathsTest() {
    // Bound once for the whole test. The trials then edit `headers` in place, and the decoder is
    // expected to see each new value without a second bind.
    seam.BindHeaders(headers);
    for (int i = 0; i < 64; ++i) {
      headers.intra_quantiser_matrix[i] = static_cast<uint8_t>(8 + i);
      headers.non_intra_quantiser_matrix[i] = static_cast<uint8_t>(16 + i / 2);
      headers.chroma_intra_quantiser_matrix[i] = static_cast<uint8_t>(9 + i);
      headers.chroma_non_intra_quantiser_matrix[i] = static_cast<uint8_t>(17 + i / 2);
    }
  }

  // Runs one macroblock from a fully reset state, so that nothing from an earlier run can explain
  // a difference. `size` may be smaller than `bits`, which is how the caller moves the end of the
  // data closer to the macroblock.
  HeaderResult Decode(const std::vector<uint8_t>& bits, size_t size, uint32_t start, const int16_t (&pmv)[2][2][2]) {
    seam.ClearBlocks();
    std::memcpy(seam.Pmv(), pmv, sizeof seam.Pmv());
    seam.Fault() = 0;
    // A macroblock that carries no new scale keeps this one, so both runs must begin with the same
    // value.
    seam.QuantiserScale() = 10;
    // `start` is a bit offset, split into whole bytes and remaining bits: 5 becomes byte 0, bit 5.
    seam.SliceReader().Attach(bits.data(), static_cast<uint32_t>(size), start / 8, start % 8, kOk);
    MacroblockModes modes;
    DcPredictors dc;
    HeaderResult r{};
    r.result = seam.Decoder().DecodeMacroblock(modes, dc);
    r.fault = seam.Fault();
    r.type = seam.MacroblockType();
    r.quantiserScale = seam.QuantiserScale();
    r.codedBlocks = seam.CodedBlocks();
    r.modes = modes;
    std::memcpy(r.pmv, seam.Pmv(), sizeof r.pmv);
    r.bytePosition = seam.SliceReader().BytePosition();
    r.bitPosition = seam.SliceReader().BitPosition();
    r.status = seam.SliceReader().Status();
    return r;
  }

  // Declared before `seam`, so it is constructed first and destroyed last, and outlives the
  // decoder bound to it.
  VideoHeaders headers;
  framelift_test::DecoderSeam seam;
};

TEST_F(MacroblockReadPathsTest, FastAndExactReadsDecodeTheSameHeaders) {
  // The seed is fixed, so the trial number in a failure message identifies the same input on every
  // run.
  uint32_t state = 0x6A09E667u;
  int compared = 0;
  int faults = 0;
  for (int trial = 0; trial < 20000; ++trial) {
    std::vector<uint8_t> bits(1024);
    const int mix = trial % 2;  // biased towards short codes, or raw garbage
    for (auto& b : bits) {
      const uint32_t r = Next(state);
      // In even trials three bytes in four have bit 6 forced on, which breaks up the long runs of
      // zeros. For example r = 0x1201 has low bits 01, so the byte 0x12 becomes 0x52. The choice
      // uses the low two bits and the value uses bits 8 to 15, so the two do not overlap.
      b = static_cast<uint8_t>(mix == 0 && (r & 3) != 0 ? (r >> 8) | 0x40 : r >> 8);
    }
    headers.picture_coding_type = static_cast<uint8_t>(1 + Next(state) % 3);
    // Frame pictures are listed twice, so they get half of the trials and each field parity a
    // quarter.
    const uint8_t structures[] = {kFramePicture, kFramePicture, kTopField, kBottomField};
    headers.picture_structure = structures[Next(state) % 4];
    headers.frame_pred_frame_dct = static_cast<uint8_t>(Next(state) % 2);
    headers.concealment_motion_vectors = static_cast<uint8_t>(Next(state) % 2);
    headers.q_scale_type = static_cast<uint8_t>(Next(state) % 2);
    headers.top_field_first = static_cast<uint8_t>(Next(state) % 2);
    for (auto& direction : headers.f_code)
      for (auto& f : direction) f = static_cast<uint8_t>(1 + Next(state) % 9);
    headers.forward_f_code = static_cast<uint8_t>(1 + Next(state) % 7);
    headers.backward_f_code = static_cast<uint8_t>(1 + Next(state) % 7);
    headers.full_pel_forward_vector = static_cast<uint8_t>(Next(state) % 2);
    headers.full_pel_backward_vector = static_cast<uint8_t>(Next(state) % 2);
    const bool mpeg2 = Next(state) % 4 != 0;
    seam.IsMpeg2() = mpeg2 ? 1 : 0;
    // Only MPEG-2 trials vary the chroma format; MPEG-1 has 4:2:0 alone. The header, the coded
    // format and the block count below must agree: 6, 8 or 12 blocks for formats 1, 2 and 3.
    const uint8_t chromaFormat = mpeg2 ? static_cast<uint8_t>(1 + Next(state) % 3) : 1;
    headers.chroma_format = chromaFormat;
    seam.CodedChromaFormat() = chromaFormat;
    seam.BlocksPerMacroblock() = static_cast<uint8_t>(chromaFormat == 1 ? 6 : (chromaFormat == 2 ? 8 : 12));
    int16_t pmv[2][2][2];
    // Predictors start between -32 and 31, so updates and resets both show up against a non-zero
    // value.
    for (auto& r : pmv)
      for (auto& s : r)
        for (auto& v : s) v = static_cast<int16_t>(static_cast<int>(Next(state) % 64) - 32);
    const uint32_t start = Next(state) % 8;

    const HeaderResult far = Decode(bits, bits.size(), start, pmv);
    ASSERT_EQ(far.status, kOk);
    faults += far.fault;
    // The same bits ending a few bytes after the macroblock: its header is then read near the end.
    const size_t size = far.bytePosition + 1 + Next(state) % 24;
    // With far.bytePosition 12 the shortened data is 13 to 36 bytes long. The cap keeps the reader
    // inside the 1024-byte buffer.
    const HeaderResult near = Decode(bits, size < bits.size() ? size : bits.size(), start, pmv);
    if (near.status != kOk) continue;  // the shorter data ran out: another result is right there
    ++compared;
    ASSERT_EQ(near.result, far.result) << "trial " << trial;
    ASSERT_EQ(near.fault, far.fault) << "trial " << trial;
    ASSERT_EQ(near.type, far.type) << "trial " << trial;
    ASSERT_EQ(near.quantiserScale, far.quantiserScale) << "trial " << trial;
    ASSERT_EQ(near.modes.motionType, far.modes.motionType) << "trial " << trial;
    ASSERT_EQ(near.modes.dctType, far.modes.dctType) << "trial " << trial;
    ASSERT_EQ(0, std::memcmp(near.modes.motionVerticalFieldSelect, far.modes.motionVerticalFieldSelect,
                             sizeof far.modes.motionVerticalFieldSelect))
        << "trial " << trial;
    ASSERT_EQ(0, std::memcmp(near.modes.dmvector, far.modes.dmvector, sizeof far.modes.dmvector)) << "trial " << trial;
    ASSERT_EQ(0, std::memcmp(near.pmv, far.pmv, sizeof far.pmv)) << "trial " << trial;
    // A macroblock abandoned on a fault may stop before its pattern is read, so the pattern counts
    // only when decoding succeeded.
    if (far.result == 1) {
      ASSERT_EQ(near.codedBlocks, far.codedBlocks) << "trial " << trial;
    }
    // Equal values are not enough: a path that consumed one bit too many would misread whatever
    // follows, so the position must match to the bit.
    ASSERT_EQ(near.bytePosition, far.bytePosition) << "trial " << trial;
    ASSERT_EQ(near.bitPosition, far.bitPosition) << "trial " << trial;
  }
  // These limits keep the test from passing emptily. Too many skipped trials would leave little
  // compared, and the fault bounds require both broken and well-formed macroblocks among the
  // 20000. Faults are counted on the far run, including trials skipped afterwards.
  EXPECT_GT(compared, 10000);
  EXPECT_GT(faults, 500);
  EXPECT_LT(faults, 19000);
}

}  // namespace
}  // namespace framelift
