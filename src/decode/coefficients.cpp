// Block layer of CPictureDecoder: DC differentials, run/level decoding and inverse quantisation
// (ISO/IEC 13818-2 7.2 and 7.4, ISO/IEC 11172-2 2.4.3.7 and 2.4.4).
#include "bitstream/stream_buf.h"
#include "decode/picture_decoder.h"
#include "decode/tables/coefficient_tables.h"
#include "syntax/header_tables.h"
#include "syntax/video_headers.h"

namespace framelift {

namespace {

// Codes of 12 to 16 bits, shared by Tables B-14 and B-15; null for v < 16 (no code).
inline const DctCoefficientVlc* LookupLongCode(uint32_t v) {
  if (v >= 256) return &kDct12Bit[(v >> 4) - 16];
  if (v >= 128) return &kDct13Bit[(v >> 3) - 16];
  if (v >= 64) return &kDct14Bit[(v >> 2) - 16];
  if (v >= 32) return &kDct15Bit[(v >> 1) - 16];
  if (v >= 16) return &kDct16Bit[v - 16];
  return nullptr;
}

// Table B-14 for a 16-bit peek v (< 65536); top is kDctFirst or kDctNext.
inline const DctCoefficientVlc* LookupTableZero(uint32_t v, const DctCoefficientVlc* top) {
  if (v >= 16384) return &top[(v >> 12) - 4];
  if (v >= 1024) return &kDctB14Short[(v >> 8) - 4];
  if (v >= 512) return &kDctB14TenBit[(v >> 6) - 8];
  return LookupLongCode(v);
}

// Table B-15 for a 16-bit peek v.
inline const DctCoefficientVlc* LookupTableOne(uint32_t v) {
  if (v >= 1024) return &kDctB15Short[(v >> 8) - 4];
  if (v >= 512) return &kDctB15TenBit[(v >> 6) - 8];
  return LookupLongCode(v);
}

// Every peek below is ShowBits: near the end of the data it assembles the field from the bytes that
// remain, zero-padded, so a code in the last bytes of a stream decodes.

// The next n (1..16) bits, consumed. Unlike GetBits it keeps the padded value when the field runs
// past the end of the data.
inline uint32_t GetPadded(CStreamBuf& in, uint8_t n) {
  const uint32_t value = in.ShowBits(n);
  in.FlushBits(n);
  return value;
}

inline int16_t Wrap16(int32_t value) { return static_cast<int16_t>(static_cast<uint16_t>(value)); }

// ISO/IEC 11172-2 2.4.4: run/level pairs of one block from coefficient index n on, dequantised by
// `dequant` (magnitude, raster position) -> value >= 0, made odd towards zero and saturated to
// -2048..2047. A non-intra block starts at n = 0 and reads its first code from kDctFirst.
template <typename Dequant>
void DecodeMpeg1Coefficients(CStreamBuf& in, int16_t* block, uint32_t n, uint8_t& faultFlag,
                             Dequant dequant) {
  const DctCoefficientVlc* top = n == 0 ? kDctFirst : kDctNext;
  for (;;) {
    const DctCoefficientVlc* code = LookupTableZero(in.ShowBits(16), top);
    top = kDctNext;
    if (code == nullptr) {
      faultFlag = 1;
      return;
    }
    in.FlushBits(static_cast<uint32_t>(code->length));
    if (code->run == kDctEndOfBlock) return;
    int32_t magnitude;
    bool negative;
    if (code->run == kDctEscape) {
      // 6-bit run, then an 8-bit level, or 16 bits for |level| 128..255.
      n += in.GetFewBits(6);
      int32_t level = in.GetFewBits(8);
      if (level == 0) {
        level = in.GetFewBits(8);
      } else if (level == 128) {
        level = in.GetFewBits(8) - 256;
      } else if (level > 128) {
        level -= 256;
      }
      negative = level < 0;
      magnitude = negative ? -level : level;
    } else {
      n += static_cast<uint32_t>(code->run);
      magnitude = code->level;
      negative = in.GetFewBits(1) != 0;
    }
    // n is at most 63 + 63 here, so this also bounds every write below.
    if (n >= 64) {
      faultFlag = 1;
      return;
    }
    const int j = zigzagScan[n];
    int32_t value = dequant(magnitude, j);
    if (value != 0) value = (value - 1) | 1;  // oddification, towards zero
    if (negative) {
      block[j] = static_cast<int16_t>(value > 2048 ? -2048 : -value);
    } else {
      block[j] = static_cast<int16_t>(value > 2047 ? 2047 : value);
    }
    ++n;
  }
}

// ISO/IEC 13818-2 7.2.2 and 7.4: run/level pairs of one block from index n on, with the 12-bit
// escape, dequantised by `dequant` (magnitude, raster position) -> value >= 0, saturated (7.4.3)
// and mismatch-controlled (7.4.4). `sum` enters holding the block's value so far (the intra DC).
template <bool kTableOne, typename Dequant>
void DecodeMpeg2Coefficients(CStreamBuf& in, int16_t* block, const uint8_t* scan, uint32_t n,
                             int32_t sum, uint8_t& faultFlag, Dequant dequant) {
  const DctCoefficientVlc* top = n == 0 ? kDctFirst : kDctNext;
  for (;;) {
    const uint32_t v = in.ShowBits(16);
    const DctCoefficientVlc* code = kTableOne ? LookupTableOne(v) : LookupTableZero(v, top);
    top = kDctNext;
    if (code == nullptr) {
      faultFlag = 1;
      return;
    }
    in.FlushBits(static_cast<uint32_t>(code->length));
    if (code->run == kDctEndOfBlock) break;
    int32_t magnitude;
    bool negative;
    if (code->run == kDctEscape) {
      n += in.GetFewBits(6);
      const int32_t x = static_cast<int32_t>(GetPadded(in, 12));
      if ((x & 2047) == 0) {  // 0 and -2048 are forbidden signed_level values
        faultFlag = 1;
        return;
      }
      negative = x >= 2048;
      magnitude = negative ? 4096 - x : x;
    } else {
      n += static_cast<uint32_t>(code->run);
      magnitude = code->level;
      negative = in.GetFewBits(1) != 0;
    }
    if (n >= 64) {
      faultFlag = 1;
      return;
    }
    const int j = scan[n];
    const int32_t value = dequant(magnitude, j);
    const int32_t stored = negative ? (value > 2048 ? -2048 : -value) : (value > 2047 ? 2047 : value);
    block[j] = static_cast<int16_t>(stored);
    sum += stored;
    ++n;
  }
  // An even sum toggles the lowest bit of the last coefficient.
  if ((sum & 1) == 0) block[63] = static_cast<int16_t>(block[63] ^ 1);
}

// 7.2.1: flushes the dct_dc_size code, then reads dct_dc_differential of that many bits.
inline int16_t DcDifferential(CStreamBuf& in, const DcSizeVlc& code) {
  in.FlushBits(static_cast<uint32_t>(code.length));
  if (code.size == 0) return 0;
  const int32_t d = static_cast<int32_t>(GetPadded(in, code.size));
  if (((d >> (code.size - 1)) & 1) == 0) return Wrap16(d - ((1 << code.size) - 1));
  return Wrap16(d);
}

inline const uint8_t* ScanOf(const VideoHeaders& h) {
  return h.alternate_scan != 0 ? kAlternateScan : zigzagScan;
}

}  // namespace

// 7.2.1 dct_dc_size_luminance (Table B-12) and dct_dc_differential.
int16_t CPictureDecoder::DecodeLumaDcDiff() {
  CStreamBuf& in = *reader[layerIndex];
  const uint32_t c = in.ShowBits(5);
  // The mask keeps the index inside the table whatever the wider peek returns.
  const DcSizeVlc& code =
      c < 31 ? kDcSizeLumaShort[c] : kDcSizeLumaLong[(in.ShowBits(9) - 496u) & 15u];
  return DcDifferential(in, code);
}

// 7.2.1 dct_dc_size_chrominance (Table B-13) and dct_dc_differential.
int16_t CPictureDecoder::DecodeChromaDcDiff() {
  CStreamBuf& in = *reader[layerIndex];
  const uint32_t c = in.ShowBits(5);
  const DcSizeVlc& code =
      c < 31 ? kDcSizeChromaShort[c] : kDcSizeChromaLong[(in.ShowBits(10) - 992u) & 31u];
  return DcDifferential(in, code);
}

// ISO/IEC 11172-2 2.4.3.7 / 2.4.4.1: intra block.
void CPictureDecoder::DecodeMpeg1IntraBlock(uint8_t blockIndex, DcPredictors& dcPred) {
  const int layer = layerIndex;
  int16_t* const block = blocks[layer][blockIndex];
  int16_t predictor;
  if (blockIndex < 4) {
    predictor = dcPred.y = Wrap16(dcPred.y + DecodeLumaDcDiff());
  } else if (blockIndex == 4) {
    predictor = dcPred.cb = Wrap16(dcPred.cb + DecodeChromaDcDiff());
  } else {
    predictor = dcPred.cr = Wrap16(dcPred.cr + DecodeChromaDcDiff());
  }
  block[0] = Wrap16(predictor * 8);
  // D pictures carry the DC coefficient only.
  if (headers[0]->picture_coding_type == 4) return;

  const int32_t scale = quantiserScale[layer];
  const uint8_t* const weights = headers[layer]->intra_quantiser_matrix;
  DecodeMpeg1Coefficients(
      *reader[layer], block, 1, faultFlag,
      [scale, weights](int32_t magnitude, int j) { return (magnitude * scale * weights[j]) >> 3; });
}

// ISO/IEC 11172-2 2.4.3.7 / 2.4.4.2: non-intra block.
void CPictureDecoder::DecodeMpeg1NonIntraBlock(uint8_t blockIndex) {
  const int layer = layerIndex;
  const int32_t scale = quantiserScale[layer];
  const uint8_t* const weights = headers[layer]->non_intra_quantiser_matrix;
  DecodeMpeg1Coefficients(*reader[layer], blocks[layer][blockIndex], 0, faultFlag,
                          [scale, weights](int32_t magnitude, int j) {
                            return ((2 * magnitude + 1) * scale * weights[j]) >> 4;
                          });
}

// 7.2.1, 7.2.2, 7.4.1, 7.4.2: intra block.
void CPictureDecoder::DecodeMpeg2IntraBlock(uint8_t blockIndex, DcPredictors& dcPred) {
  const int layer = layerIndex;
  const VideoHeaders& first = *headers[0];
  const VideoHeaders& h = *headers[layer];
  int16_t* const block = blocks[layer][blockIndex];

  // Blocks 4, 6, 8, 10 are Cb and 5, 7, 9, 11 Cr (6.1.2.1).
  int16_t predictor;
  if (blockIndex < 4) {
    predictor = dcPred.y = Wrap16(dcPred.y + DecodeLumaDcDiff());
  } else if ((blockIndex & 1) == 0) {
    predictor = dcPred.cb = Wrap16(dcPred.cb + DecodeChromaDcDiff());
  } else {
    predictor = dcPred.cr = Wrap16(dcPred.cr + DecodeChromaDcDiff());
  }
  // intra_dc_mult 8, 4, 2, 1 for intra_dc_precision 0..3 (Table 7-4).
  block[0] = Wrap16(predictor * (8 >> (first.intra_dc_precision & 3)));

  const uint8_t* const weights = blockIndex < 4 || first.chroma_format == 1
                                     ? h.intra_quantiser_matrix
                                     : h.chroma_intra_quantiser_matrix;
  const int32_t scale = quantiserScale[layer];
  const auto dequant = [scale, weights](int32_t magnitude, int j) {
    return (magnitude * scale * weights[j]) >> 4;
  };
  CStreamBuf& in = *reader[layer];
  if (first.intra_vlc_format != 0) {
    DecodeMpeg2Coefficients<true>(in, block, ScanOf(h), 1, block[0], faultFlag, dequant);
  } else {
    DecodeMpeg2Coefficients<false>(in, block, ScanOf(h), 1, block[0], faultFlag, dequant);
  }
}

// 7.2.2, 7.4.1, 7.4.2: non-intra block, always Table B-14.
void CPictureDecoder::DecodeMpeg2NonIntraBlock(uint8_t blockIndex) {
  const int layer = layerIndex;
  const VideoHeaders& h = *headers[layer];
  const uint8_t* const weights = blockIndex < 4 || headers[0]->chroma_format == 1
                                     ? h.non_intra_quantiser_matrix
                                     : h.chroma_non_intra_quantiser_matrix;
  const int32_t scale = quantiserScale[layer];
  DecodeMpeg2Coefficients<false>(*reader[layer], blocks[layer][blockIndex], ScanOf(h), 0, 0, faultFlag,
                                 [scale, weights](int32_t magnitude, int j) {
                                   return ((2 * magnitude + 1) * scale * weights[j]) >> 5;
                                 });
}

}  // namespace framelift
