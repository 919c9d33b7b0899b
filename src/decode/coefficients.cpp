// Block layer of CPictureDecoder: DC differentials, run/level decoding and inverse quantisation
// (ISO/IEC 13818-2 7.2 and 7.4, ISO/IEC 11172-2 2.4.3.7 and 2.4.4).
#include <type_traits>

#include "bitstream/slice_reader.h"
#include "dsp/dsp_tables.h"
#include "decode/picture_decoder.h"
#include "decode/tables/coefficient_tables.h"
#include "decode/tables/lookup_tables.h"
#include "syntax/header_tables.h"
#include "syntax/mpeg_codes.h"
#include "syntax/video_headers.h"

// A lambda of a block decoder's loop that must inline to keep the decoder's state in registers.
// Branches that go one way for most coefficients are marked so, to keep the common path straight.
#if defined(__GNUC__)
#define FRAMELIFT_LAMBDA_INLINE __attribute__((always_inline))
#define FRAMELIFT_LIKELY(x) __builtin_expect(!!(x), 1)
#define FRAMELIFT_UNLIKELY(x) __builtin_expect(!!(x), 0)
#else
#define FRAMELIFT_LAMBDA_INLINE
#define FRAMELIFT_LIKELY(x) (x)
#define FRAMELIFT_UNLIKELY(x) (x)
#endif

namespace framelift {

namespace {

// How a block decoder reads its bits. A block reads at most 20 DC bits, 64 coefficients of at most
// 28 bits each and one last code of at most 28 (an end of block, or an escape that carries the
// index past 63): 1840 bits, 230 bytes. When more than kFastBlockBytes follow
// the cache, no read of the block can reach the end of the data, so FastBits skips every end test;
// otherwise ExactBits gives the ring reader's results read by read (see slice_reader.h).
constexpr int64_t kFastBlockBytes = 256;

// A run/level code as a block decoder reads it: the run, the level's magnitude and sign, or a
// marker in `run` (kDctEndOfBlock, kDctEscape: the code is consumed; kDctNoCode: nothing is).
struct CoefficientCode {
  uint32_t run;
  int32_t magnitude;
  int32_t signMask;  // -1 for a negative level, else 0
  // Of a run/level code: 32 times the length of the end_of_block seen right after it, 0 when not
  // seen (the packed entry's bits 6..7 as they stand); the block decoder consumes it once the
  // coefficient stands.
  uint32_t endOfBlock;
  uint32_t EndOfBlockLength() const { return endOfBlock >> 5; }
};

// The set of tables one coefficient is read from: a 16-bit peek table and its signed 11-bit twin.
struct DctTables {
  const DctShortCodes* codes;
  const DctSignedCodes* signedCodes;
};
constexpr DctTables kB14Tables{&kDctB14Codes, &kDctB14SignedCodes};
constexpr DctTables kB14FirstTables{&kDctB14FirstCodes, &kDctB14FirstSignedCodes};
constexpr DctTables kB15Tables{&kDctB15Codes, &kDctB15SignedCodes};

// The coefficient code for a 16-bit peek v in `table` (kDctB14Codes, kDctB14FirstCodes or
// kDctB15Codes); run kDctNoCode when v < 16.
inline DctCode LookupCode(uint32_t v, const DctShortCodes& table) {
  const uint32_t index = v >> (16 - kDctShortBits);
  if (index >= kDctLongCodeIndices) return table.entry[index];
  return kDctLongCodes.entry[v];
}

// Reads through the decoder's reader, with every end-of-data rule.
class ExactBits {
 public:
  explicit ExactBits(CSliceReader& in) : in_(in) {}
  void Begin() {}  // before a DC differential or the first coefficient
  uint32_t Show(uint32_t n) { return in_.ShowBits(n); }
  void Flush(uint32_t n) { in_.FlushBits(n); }
  uint32_t Get(uint32_t n) { return in_.GetBits(n); }
  void AfterEscape() {}
  void Finish() {}
  // dct_dc_differential of `size` (0..11) bits, kept padded at the end of the data; none for 0.
  int32_t GetDcBits(uint32_t size) {
    if (size == 0) return 0;
    const uint32_t value = Show(size);
    Flush(size);
    return static_cast<int32_t>(value);
  }

  // The size code peeked as 5 bits, and as `longBits` only after the prefix 11111, as the split
  // tables read it: the wider peek reaches the end of the data only when the code needs it.
  template <typename Codes>
  DcSizeCode ReadDcSize(const Codes& codes, uint32_t longBits) {
    const uint32_t c = Show(5);
    return c < 31 ? codes.entry[c << (longBits - 5)] : codes.entry[Show(longBits)];
  }

  // A 16-bit peek, the code flushed, then the sign bit read on its own: each read with its own
  // end-of-data rule.
  template <bool TopUp>
  CoefficientCode ReadCode(const DctTables& tables) {
    const DctCode code = LookupCode(Show(16), *tables.codes);
    if (code.run < kDctEndOfBlock) {
      Flush(code.length);
      const int32_t signMask = -static_cast<int32_t>(Get(1));
      return CoefficientCode{code.run, code.level, signMask, 0};
    }
    if (code.run != kDctNoCode) Flush(code.length);
    return CoefficientCode{code.run, 0, 0, 0};
  }

 private:
  CSliceReader& in_;
};

// Reads a view of the reader (its register copy), in steps that need no end test and, mostly, no
// refill test. Begin makes 32 bits available, more than the DC size and differential (at most
// 10 + 11 bits) take, so that the Show, Flush and Get that follow are shifts.
//
// The coefficient loop alternates ReadCode<true> and ReadCode<false>. Each needs at least 11 bits
// on entry, and then makes available what the rest of its coefficient reads (at most 6 + 6 + 16
// bits of an escape; an escape is always followed by AfterEscape):
//   - ReadCode<true> takes its lookup from the cache as it is, then tops the cache up to 56 bits
//     without a test, off the chain from one lookup to the next; its code (at most 16 + 1 bits, an
//     escape 6) leaves at least 39 bits, an escape's fields and AfterEscape at least 56;
//   - ReadCode<false> therefore starts with at least 39 bits (28 would do) and leaves at least
//     39 - 17 = 22 (11 would do), or 56 after an escape.
class FastBits {
 public:
  explicit FastBits(CSliceReader& in) : in_(in) {}
  void Begin() { in_.FillFast(32); }
  uint32_t Show(uint32_t n) { return in_.Peek(n); }
  void Flush(uint32_t n) { in_.Consume(n); }
  uint32_t Get(uint32_t n) {
    const uint32_t value = in_.Peek(n);
    in_.Consume(n);
    return value;
  }
  void AfterEscape() { in_.TopUp(); }
  void Finish() { in_.Finish(); }
  // dct_dc_differential of `size` (0..11) bits, without a test for size 0.
  int32_t GetDcBits(uint32_t size) {
    const uint32_t value = in_.PeekUpTo(size);
    in_.Consume(size);
    return static_cast<int32_t>(value);
  }

  // One lookup by the longBits-bit peek.
  template <typename Codes>
  DcSizeCode ReadDcSize(const Codes& codes, uint32_t longBits) {
    return codes.entry[in_.Peek(longBits)];
  }

  // One 11-bit lookup takes a short code with its sign bit, an end of block or an escape (whose
  // entries carry level 0, no sign and no end of block after); codes of 12 to 16 bits read on.
  template <bool TopUp>
  CoefficientCode ReadCode(const DctTables& tables) {
    const uint32_t code = tables.signedCodes->entry[in_.Peek(kDctSignedBits)];
    if (TopUp) in_.TopUp();
    const uint32_t run = DctPackedRun(code);
    if (FRAMELIFT_LIKELY(run != kDctNoCode)) {
      in_.Consume(DctPackedLength(code));
      return CoefficientCode{run, static_cast<int32_t>(DctPackedLevel(code)), DctPackedSignMask(code),
                             code & 0xC0};
    }
    const DctCode tail = kDctLongCodes.entry[in_.Peek(16)];
    if (tail.run == kDctNoCode) return CoefficientCode{kDctNoCode, 0, 0, 0};
    in_.Consume(tail.length);
    return CoefficientCode{tail.run, tail.level, -static_cast<int32_t>(Get(1)), 0};
  }

 private:
  SliceBitsView in_;
};

// The next n (1..16) bits, consumed. Unlike GetBits it keeps the padded value when the field runs
// past the end of the data, as every peek does.
template <typename Bits>
inline uint32_t GetPadded(Bits& in, uint32_t n) {
  const uint32_t value = in.Show(n);
  in.Flush(n);
  return value;
}

inline int16_t Wrap16(int32_t value) { return static_cast<int16_t>(static_cast<uint16_t>(value)); }

// How one coefficient step of a block ended.
enum class Step { kNext, kEndOfBlock, kFault };

// Runs `step` (std::true_type / std::false_type: the top-up of FastBits::ReadCode) alternately until
// the block ends, and returns how it ended.
template <typename StepFunction>
inline Step RunSteps(StepFunction step) {
  for (;;) {
    Step s = step(std::true_type{});
    if (s != Step::kNext) return s;
    s = step(std::false_type{});
    if (s != Step::kNext) return s;
  }
}

// ISO/IEC 11172-2 2.4.4: run/level pairs of one block from coefficient index n on, dequantised by
// `dequant` (magnitude, raster position) -> value >= 0, made odd towards zero and saturated to
// -2048..2047. A non-intra block starts at n = 0 and reads its first code from kDctB14FirstCodes.
template <typename Bits, typename Dequant>
void DecodeMpeg1Coefficients(Bits& in, int16_t* block, uint32_t n, uint8_t& faultFlag, Dequant dequant) {
  const DctTables* tables = n == 0 ? &kB14FirstTables : &kB14Tables;
  in.Begin();
  const Step end = RunSteps([&](auto topUp) {
    const CoefficientCode code = in.template ReadCode<decltype(topUp)::value>(*tables);
    tables = &kB14Tables;
    int32_t magnitude = code.magnitude;
    bool negative = code.signMask != 0;
    if (code.run < kDctEndOfBlock) {  // a run/level code and its sign bit
      n += code.run;
    } else {
      if (code.run == kDctNoCode) return Step::kFault;
      if (code.run == kDctEndOfBlock) return Step::kEndOfBlock;
      // Escape: 6-bit run, then an 8-bit level, or 16 bits for |level| 128..255.
      n += in.Get(6);
      int32_t level = static_cast<int32_t>(in.Get(8));
      if (level == 0) {
        level = static_cast<int32_t>(in.Get(8));
      } else if (level == 128) {
        level = static_cast<int32_t>(in.Get(8)) - 256;
      } else if (level > 128) {
        level -= 256;
      }
      in.AfterEscape();
      negative = level < 0;
      magnitude = negative ? -level : level;
    }
    // n is at most 63 + 63 here, so this also bounds every write below.
    if (n >= 64) return Step::kFault;
    const int j = zigzagScan[n];
    int32_t value = dequant(magnitude, j);
    if (value != 0) value = (value - 1) | 1;  // oddification, towards zero
    if (negative) {
      block[j] = static_cast<int16_t>(value > 2048 ? -2048 : -value);
    } else {
      block[j] = static_cast<int16_t>(value > 2047 ? 2047 : value);
    }
    ++n;
    if (code.endOfBlock != 0) {
      in.Flush(code.EndOfBlockLength());
      return Step::kEndOfBlock;
    }
    return Step::kNext;
  });
  if (end == Step::kFault) faultFlag = 1;
}

// ISO/IEC 13818-2 7.2.2 and 7.4: run/level pairs of one block from index n on, with the 12-bit
// escape, dequantised by `dequant` (magnitude, raster position) -> value >= 0, saturated (7.4.3)
// and mismatch-controlled (7.4.4). `sum` enters holding the block's value so far (the intra DC).
// `tables` is kB14Tables or kB15Tables; a non-intra block (n = 0) reads its first code from
// kB14FirstTables.
template <typename Bits, typename Dequant>
void DecodeMpeg2Coefficients(Bits& in, const DctTables& tables, int16_t* block, const uint8_t* scan,
                             uint32_t n, int32_t sum, uint8_t& faultFlag, Dequant dequant) {
  const DctTables* codes = n == 0 ? &kB14FirstTables : &tables;
  // The coefficient at index `at` (< 64).
  const auto put = [&](uint32_t at, int32_t magnitude, int32_t signMask) FRAMELIFT_LAMBDA_INLINE {
    const int j = scan[at];
    const int32_t value = dequant(magnitude, j);
    // Saturation to -2048..2047 (7.4.3), then the sign.
    const int32_t limit = 2047 - signMask;
    const int32_t saturated = value < limit ? value : limit;
    const int32_t stored = (saturated ^ signMask) - signMask;
    block[j] = static_cast<int16_t>(stored);
    sum += stored;
    n = at + 1;
  };
  // An intra block (n = 1) comes straight from its DC differential, whose Begin made 32 bits
  // available and which read at most 21 of them: the 11 the first code needs are there.
  if (n == 0) in.Begin();
  const Step end = RunSteps([&](auto topUp) {
    const CoefficientCode code = in.template ReadCode<decltype(topUp)::value>(*codes);
    codes = &tables;
    // The markers' runs are 64 and more, so one test finds a run/level code that stays in the
    // block; the rest sort themselves out below.
    const uint32_t at = n + code.run;
    if (FRAMELIFT_LIKELY(at < 64)) {  // a run/level code and its sign bit
      put(at, code.magnitude, code.signMask);
      if (FRAMELIFT_UNLIKELY(code.endOfBlock != 0)) {
        in.Flush(code.EndOfBlockLength());
        return Step::kEndOfBlock;
      }
      return Step::kNext;
    }
    if (code.run < kDctEndOfBlock || code.run == kDctNoCode) return Step::kFault;
    if (code.run == kDctEndOfBlock) return Step::kEndOfBlock;
    // Escape: 6-bit run, 12-bit signed level.
    const uint32_t escaped = n + in.Get(6);
    const int32_t x = static_cast<int32_t>(GetPadded(in, 12));
    in.AfterEscape();
    if ((x & 2047) == 0) return Step::kFault;  // 0 and -2048 are forbidden signed_level values
    if (escaped >= 64) return Step::kFault;
    put(escaped, x >= 2048 ? 4096 - x : x, x >= 2048 ? -1 : 0);
    return Step::kNext;
  });
  if (end == Step::kFault) {
    faultFlag = 1;
    return;
  }
  // An even sum toggles the lowest bit of the last coefficient. The sum's parity follows no
  // pattern a branch predictor could learn, so the toggle (of 0 or 1) is stored either way.
  block[63] = static_cast<int16_t>(block[63] ^ (~sum & 1));
}

// 7.2.1 dct_dc_size (Tables B-12, B-13) and dct_dc_differential; `codes` is indexed by the next
// `longBits` bits (9 luminance, 10 chrominance).
template <typename Bits, typename Codes>
inline int16_t DcDifferential(Bits& in, const Codes& codes, uint32_t longBits) {
  in.Begin();
  const DcSizeCode code = in.ReadDcSize(codes, longBits);
  in.Flush(code.length);
  // A differential below half its range (top bit clear) is negative: d - (2^size - 1); the sign
  // is a select, as it is as often one way as the other. Size 0 gives d = 0 and no adjustment.
  const int32_t d = in.GetDcBits(code.size);
  const int32_t range = (1 << code.size) - 1;
  const int32_t negative = -static_cast<int32_t>(d < ((range + 1) >> 1));
  return Wrap16(d - (range & negative));
}

template <typename Bits>
inline int16_t LumaDcDiff(Bits& in) {
  return DcDifferential(in, kDcSizeLumaCodes, 9);
}
template <typename Bits>
inline int16_t ChromaDcDiff(Bits& in) {
  return DcDifferential(in, kDcSizeChromaCodes, 10);
}

inline const uint8_t* ScanOf(const VideoHeaders& h) {
  return h.alternate_scan != 0 ? kAlternateScan : zigzagScan;
}

// Runs `decode` (Bits&) with FastBits when the block cannot reach the end of the data, else with
// ExactBits.
template <typename Decode>
inline void WithBlockBits(CSliceReader& reader, Decode decode) {
  if (reader.BytesAfterCache() >= kFastBlockBytes) {
    FastBits in(reader);
    decode(in);
    in.Finish();
  } else {
    ExactBits in(reader);
    decode(in);
  }
}

// The DC predictor of MPEG-2 intra block `blockIndex` moved on by its dct_dc_differential; blocks
// 4, 6, 8, 10 are Cb and 5, 7, 9, 11 Cr (6.1.2.1).
template <typename Bits>
FRAMELIFT_LAMBDA_INLINE inline int16_t Mpeg2DcPredictor(Bits& in, int blockIndex, DcPredictors& dcPred) {
  if (blockIndex < 4) return dcPred.y = Wrap16(dcPred.y + LumaDcDiff(in));
  if ((blockIndex & 1) == 0) return dcPred.cb = Wrap16(dcPred.cb + ChromaDcDiff(in));
  return dcPred.cr = Wrap16(dcPred.cr + ChromaDcDiff(in));
}

}  // namespace

// 7.2.1 dct_dc_size_luminance (Table B-12) and dct_dc_differential.
int16_t CPictureDecoder::DecodeLumaDcDiff() {
  ExactBits in(sliceReader);
  return LumaDcDiff(in);
}

// 7.2.1 dct_dc_size_chrominance (Table B-13) and dct_dc_differential.
int16_t CPictureDecoder::DecodeChromaDcDiff() {
  ExactBits in(sliceReader);
  return ChromaDcDiff(in);
}

// ISO/IEC 11172-2 2.4.3.7 / 2.4.4.1: intra block.
void CPictureDecoder::DecodeMpeg1IntraBlock(uint8_t blockIndex, DcPredictors& dcPred) {
  const int layer = layerIndex;
  int16_t* const block = blocks[layer][blockIndex];
  const bool dcOnly = headers[0]->picture_coding_type == kDcIntraCoded;  // D pictures carry the DC only
  const int32_t scale = quantiserScale[layer];
  const uint8_t* const weights = headers[layer]->intra_quantiser_matrix;
  uint8_t& fault = faultFlag;
  WithBlockBits(sliceReader, [&](auto& in) {
    int16_t predictor;
    if (blockIndex < 4) {
      predictor = dcPred.y = Wrap16(dcPred.y + LumaDcDiff(in));
    } else if (blockIndex == 4) {
      predictor = dcPred.cb = Wrap16(dcPred.cb + ChromaDcDiff(in));
    } else {
      predictor = dcPred.cr = Wrap16(dcPred.cr + ChromaDcDiff(in));
    }
    block[0] = Wrap16(predictor * 8);
    if (dcOnly) return;
    const auto dequant = [scale, weights](int32_t magnitude, int j) { return (magnitude * scale * weights[j]) >> 3; };
    DecodeMpeg1Coefficients(in, block, 1, fault, dequant);
  });
}

// ISO/IEC 11172-2 2.4.3.7 / 2.4.4.2: non-intra block.
void CPictureDecoder::DecodeMpeg1NonIntraBlock(uint8_t blockIndex) {
  const int layer = layerIndex;
  const int32_t scale = quantiserScale[layer];
  const uint8_t* const weights = headers[layer]->non_intra_quantiser_matrix;
  int16_t* const block = blocks[layer][blockIndex];
  uint8_t& fault = faultFlag;
  WithBlockBits(sliceReader, [&](auto& in) {
    const auto dequant = [scale, weights](int32_t magnitude, int j) {
      return ((2 * magnitude + 1) * scale * weights[j]) >> 4;
    };
    DecodeMpeg1Coefficients(in, block, 0, fault, dequant);
  });
}

// 7.2.1, 7.2.2, 7.4.1, 7.4.2: intra block.
void CPictureDecoder::DecodeMpeg2IntraBlock(uint8_t blockIndex, DcPredictors& dcPred) {
  const int layer = layerIndex;
  const VideoHeaders& first = *headers[0];
  const VideoHeaders& h = *headers[layer];
  int16_t* const block = blocks[layer][blockIndex];
  const uint8_t* const weights = blockIndex < 4 || first.chroma_format == kChroma420
                                     ? h.intra_quantiser_matrix
                                     : h.chroma_intra_quantiser_matrix;
  const int32_t scale = quantiserScale[layer];
  const auto dequant = [scale, weights](int32_t magnitude, int j) {
    return (magnitude * scale * weights[j]) >> 4;
  };
  const DctTables& table = first.intra_vlc_format != 0 ? kB15Tables : kB14Tables;
  const uint8_t* const scan = ScanOf(h);
  uint8_t& fault = faultFlag;
  WithBlockBits(sliceReader, [&](auto& in) {
    // intra_dc_mult 8, 4, 2, 1 for intra_dc_precision 0..3 (Table 7-4).
    block[0] = Wrap16(Mpeg2DcPredictor(in, blockIndex, dcPred) * (8 >> (first.intra_dc_precision & 3)));
    DecodeMpeg2Coefficients(in, table, block, scan, 1, block[0], fault, dequant);
  });
}

// Every block of an intra macroblock. Far from the end of the data all of them are read through
// one copy of the reader kept in registers, with the predictors and the macroblock's constants:
// block by block, the reader and the predictors go through memory between blocks, and each
// block's DC waits on the stores of the last. The blocks are read exactly as DecodeMpeg2IntraBlock
// reads them.
//
// With a placement, each block is also transformed and put into the store once the next one is
// read: the transform's arithmetic then runs beside the next block's chain of dependent bit reads,
// where after all the blocks it runs alone (docs/performance_notes.md).
int CPictureDecoder::DecodeMpeg2IntraBlocks(DcPredictors& dcPred, const MacroblockPlacement* placement) {
  const int count = blocksPerMacroblock;
  if (sliceReader.BytesAfterCache() < kFastBlockBytes * count) {
    for (int i = 0; i < count; ++i) {
      DecodeMpeg2IntraBlock(static_cast<uint8_t>(i), dcPred);
      if (faultFlag != 0) return i;
    }
    return count - 1;
  }
  const int layer = layerIndex;
  const VideoHeaders& first = *headers[0];
  const VideoHeaders& h = *headers[layer];
  const int32_t scale = quantiserScale[layer];
  const uint8_t* const lumaWeights = h.intra_quantiser_matrix;
  const uint8_t* const chromaWeights =
      first.chroma_format == kChroma420 ? h.intra_quantiser_matrix : h.chroma_intra_quantiser_matrix;
  const DctTables& table = first.intra_vlc_format != 0 ? kB15Tables : kB14Tables;
  const uint8_t* const scan = ScanOf(h);
  const int dcMultiplier = 8 >> (first.intra_dc_precision & 3);  // Table 7-4
  uint8_t& fault = faultFlag;
  DcPredictors predictors = dcPred;
  const InverseDctAddFn put = GetIdctDsp().inverseDctPut;
  const auto reconstruct = [&](int k) {
    ptrdiff_t step;
    uint8_t* const d = placement->Block(k, step);
    put(d, step, blocks[layer][k], idctClip, pixelClip);
  };
  FastBits in(sliceReader);
  int i = 0;
  for (; i < count; ++i) {
    int16_t* const block = blocks[layer][i];
    block[0] = Wrap16(Mpeg2DcPredictor(in, i, predictors) * dcMultiplier);
    const uint8_t* const weights = i < 4 ? lumaWeights : chromaWeights;
    const auto dequant = [scale, weights](int32_t magnitude, int j) { return (magnitude * scale * weights[j]) >> 4; };
    DecodeMpeg2Coefficients(in, table, block, scan, 1, block[0], fault, dequant);
    if (fault != 0) break;
    if (placement != nullptr && i > 0) reconstruct(i - 1);
  }
  in.Finish();
  dcPred = predictors;
  if (i < count) return i;
  if (placement != nullptr) {
    reconstruct(count - 1);
    blocksPlaced = 1;
  }
  return count - 1;
}

// 7.2.2, 7.4.1, 7.4.2: non-intra block, always Table B-14.
void CPictureDecoder::DecodeMpeg2NonIntraBlock(uint8_t blockIndex) {
  const int layer = layerIndex;
  const VideoHeaders& h = *headers[layer];
  const uint8_t* const weights = blockIndex < 4 || headers[0]->chroma_format == kChroma420
                                     ? h.non_intra_quantiser_matrix
                                     : h.chroma_non_intra_quantiser_matrix;
  const int32_t scale = quantiserScale[layer];
  int16_t* const block = blocks[layer][blockIndex];
  const uint8_t* const scan = ScanOf(h);
  uint8_t& fault = faultFlag;
  WithBlockBits(sliceReader, [&](auto& in) {
    const auto dequant = [scale, weights](int32_t magnitude, int j) {
      return ((2 * magnitude + 1) * scale * weights[j]) >> 5;
    };
    DecodeMpeg2Coefficients(in, kB14Tables, block, scan, 0, 0, fault, dequant);
  });
}

// The coded blocks of a non-intra macroblock (bit blocksPerMacroblock - 1 - i of `pattern` for
// block i), read as DecodeMpeg2NonIntraBlock reads them one by one; far from the end of the data
// through one register copy of the reader.
int CPictureDecoder::DecodeMpeg2NonIntraBlocks(uint32_t pattern) {
  const int count = blocksPerMacroblock;
  if (sliceReader.BytesAfterCache() < kFastBlockBytes * count) {
    int i = -1;
    for (uint32_t pending = pattern; pending != 0;) {
      const int bit = 31 - __builtin_clz(pending);
      pending ^= 1u << bit;
      i = count - 1 - bit;
      DecodeMpeg2NonIntraBlock(static_cast<uint8_t>(i));
      if (faultFlag != 0) return i;
    }
    return i;
  }
  const int layer = layerIndex;
  const VideoHeaders& h = *headers[layer];
  const uint8_t* const lumaWeights = h.non_intra_quantiser_matrix;
  const uint8_t* const chromaWeights =
      headers[0]->chroma_format == kChroma420 ? h.non_intra_quantiser_matrix : h.chroma_non_intra_quantiser_matrix;
  const int32_t scale = quantiserScale[layer];
  const uint8_t* const scan = ScanOf(h);
  uint8_t& fault = faultFlag;
  FastBits in(sliceReader);
  int i = -1;
  for (uint32_t pending = pattern; pending != 0;) {
    const int bit = 31 - __builtin_clz(pending);
    pending ^= 1u << bit;
    i = count - 1 - bit;
    int16_t* const block = blocks[layer][i];
    const uint8_t* const weights = i < 4 ? lumaWeights : chromaWeights;
    const auto dequant = [scale, weights](int32_t magnitude, int j) {
      return ((2 * magnitude + 1) * scale * weights[j]) >> 5;
    };
    DecodeMpeg2Coefficients(in, kB14Tables, block, scan, 0, 0, fault, dequant);
    if (fault != 0) break;
  }
  in.Finish();
  return i;
}

}  // namespace framelift
