// The inverse DCT on AVX2, bit for bit the reference's (dsp/idct_c.cpp), and its add/put forms.
// Compiled with -mavx2 and called only on CPUs that run AVX2: it includes nothing but the
// intrinsics and constant headers, so that no inline function built for AVX2 is shared.
#include "dsp/idct_dsp.h"
#include "dsp/idct_tables.h"
#include "dsp/idct_weights.h"

#include <immintrin.h>

namespace framelift {

namespace {

inline __m256i Pair(int16_t a, int16_t b) {
  return _mm256_set1_epi32(static_cast<int32_t>(static_cast<uint16_t>(a) | static_cast<uint32_t>(static_cast<uint16_t>(b)) << 16));
}

// Vectors of one repeated 32-bit value. A compiler may build such a constant from an immediate with
// mov, vmovd and vpbroadcast, the last two on the shuffle pipes that the transposes keep busy.
// Splat reads it from this table instead, through a pointer the compiler cannot see into, so that
// it stays a load (mostly a memory operand).
struct Splats {
  alignas(32) int32_t rowBias[8], columnBias[8], columnBiasGrey[8], four[8], scale181[8], lowByte[8];
  alignas(32) int32_t scale181By128[8], rowScale[8], columnScale[8], rounding16[8], roundingGrey16[8];
};
#define FRAMELIFT_SPLAT(v) {v, v, v, v, v, v, v, v}
alignas(32) constexpr Splats kSplats = {
    FRAMELIFT_SPLAT(kIdctRowBias), FRAMELIFT_SPLAT(kIdctColumnBias),
    FRAMELIFT_SPLAT(kIdctColumnBias + (128 << kIdctColumnShift)),
    FRAMELIFT_SPLAT(4),          FRAMELIFT_SPLAT(kIdctSqrtHalf), FRAMELIFT_SPLAT(255),
    FRAMELIFT_SPLAT(0x5A805A80),                               // 16-bit 23168 = 181 * 128
    FRAMELIFT_SPLAT(0x08000800), FRAMELIFT_SPLAT(0x01000100),  // 16-bit pairs (2048, 2048), (256, 256)
    FRAMELIFT_SPLAT(0x00200020), FRAMELIFT_SPLAT(0x20202020),  // 16-bit 32 and 32 + (128 << 6)
};
#undef FRAMELIFT_SPLAT
static_assert(0x5A80 == kIdctSqrtHalf * 128 && 0x0800 == kIdctRowDcScale && 0x0100 == kIdctColumnDcScale,
              "the 16-bit splats hold the inverse DCT's constants");

using SplatMember = const int32_t (Splats::*)[8];

__attribute__((always_inline)) inline __m256i Splat(SplatMember member) {
  const Splats* table = &kSplats;
  __asm__("" : "+r"(table));
  return _mm256_load_si256(reinterpret_cast<const __m256i*>(table->*member));
}

// (181 * s + 128) >> 8 exactly, for any 32-bit s: 181 * (s >> 8) + ((181 * (s & 255) + 128) >> 8).
// The second term is (23168 * l + 16384) >> 15 (numerator and denominator times 128), which is
// pmulhrsw of l = s & 255 by 23168 in the low 16 bits of each lane (the high 16 bits stay zero).
__attribute__((always_inline)) inline __m256i ScaleBySqrtHalf(__m256i s) {
  const __m256i h181 = _mm256_mullo_epi32(_mm256_srai_epi32(s, 8), Splat(&Splats::scale181));
  const __m256i l181 = _mm256_mulhrs_epi16(_mm256_and_si256(s, Splat(&Splats::lowByte)), Splat(&Splats::scale181By128));
  return _mm256_add_epi32(h181, l181);
}

// The pairs of one pass's inputs, (0, 4), (2, 6), (1, 7), (5, 3), of eight lanes.
struct Pairs {
  __m256i p04, p26, p17, p53;
};

// The row pass's pairs from four vectors [line a | line b] of eight 16-bit inputs each, the
// lines of lanes 0-3 in the low halves, of lanes 4-7 in the high halves: each line's values are
// put in pair order, then the pairs are transposed as 32-bit elements.

__attribute__((always_inline)) inline Pairs GatherPairs(__m256i a, __m256i b, __m256i c, __m256i d) {
  // Bytes of 16-bit elements 0, 4, 2, 6, 1, 7, 5, 3 of each half.
  const __m256i order = _mm256_setr_epi8(0, 1, 8, 9, 4, 5, 12, 13, 2, 3, 14, 15, 10, 11, 6, 7,
                                         0, 1, 8, 9, 4, 5, 12, 13, 2, 3, 14, 15, 10, 11, 6, 7);
  a = _mm256_shuffle_epi8(a, order);
  b = _mm256_shuffle_epi8(b, order);
  c = _mm256_shuffle_epi8(c, order);
  d = _mm256_shuffle_epi8(d, order);
  const __m256i ab0 = _mm256_unpacklo_epi32(a, b), ab1 = _mm256_unpackhi_epi32(a, b);
  const __m256i cd0 = _mm256_unpacklo_epi32(c, d), cd1 = _mm256_unpackhi_epi32(c, d);
  return {_mm256_unpacklo_epi64(ab0, cd0), _mm256_unpackhi_epi64(ab0, cd0), _mm256_unpacklo_epi64(ab1, cd1),
          _mm256_unpackhi_epi64(ab1, cd1)};
}

// One pass on eight lanes; kRow selects the row pass's scaling or the column pass's. `bias` is
// added to every result before the final shift: the reference's 128 (row pass) or 8192 (column
// pass), or for the column pass of a put 8192 + (128 << 14), which adds the put's mid-grey 128 to
// every sample exactly.
template <bool kRow>
__attribute__((always_inline)) inline void Pass(const Pairs& in, __m256i out[8], __m256i bias) {
  const int16_t dcScale = kRow ? kIdctRowDcScale : kIdctColumnDcScale;
  __m256i x8 = _mm256_add_epi32(_mm256_madd_epi16(in.p04, Splat(kRow ? &Splats::rowScale : &Splats::columnScale)), bias);
  __m256i x0 = _mm256_add_epi32(_mm256_madd_epi16(in.p04, Pair(dcScale, static_cast<int16_t>(-dcScale))), bias);
  __m256i x2 = _mm256_madd_epi16(in.p26, Pair(kIdctW6, -kIdctW2));
  __m256i x3 = _mm256_madd_epi16(in.p26, Pair(kIdctW2, kIdctW6));
  __m256i x4 = _mm256_madd_epi16(in.p17, Pair(kIdctW1, kIdctW7));
  __m256i x5 = _mm256_madd_epi16(in.p17, Pair(kIdctW7, -kIdctW1));
  __m256i x6 = _mm256_madd_epi16(in.p53, Pair(kIdctW5, kIdctW3));
  __m256i x7 = _mm256_madd_epi16(in.p53, Pair(kIdctW3, -kIdctW5));
  if (!kRow) {
    const __m256i four = Splat(&Splats::four);
    x2 = _mm256_srai_epi32(_mm256_add_epi32(x2, four), 3);
    x3 = _mm256_srai_epi32(_mm256_add_epi32(x3, four), 3);
    x4 = _mm256_srai_epi32(_mm256_add_epi32(x4, four), 3);
    x5 = _mm256_srai_epi32(_mm256_add_epi32(x5, four), 3);
    x6 = _mm256_srai_epi32(_mm256_add_epi32(x6, four), 3);
    x7 = _mm256_srai_epi32(_mm256_add_epi32(x7, four), 3);
  }
  const __m256i x1 = _mm256_add_epi32(x4, x6);
  x4 = _mm256_sub_epi32(x4, x6);
  x6 = _mm256_add_epi32(x5, x7);
  x5 = _mm256_sub_epi32(x5, x7);
  x7 = _mm256_add_epi32(x8, x3);
  x8 = _mm256_sub_epi32(x8, x3);
  x3 = _mm256_add_epi32(x0, x2);
  x0 = _mm256_sub_epi32(x0, x2);
  x2 = ScaleBySqrtHalf(_mm256_add_epi32(x4, x5));
  x4 = ScaleBySqrtHalf(_mm256_sub_epi32(x4, x5));
  constexpr int kShift = kRow ? kIdctRowShift : kIdctColumnShift;
  out[0] = _mm256_srai_epi32(_mm256_add_epi32(x7, x1), kShift);
  out[1] = _mm256_srai_epi32(_mm256_add_epi32(x3, x2), kShift);
  out[2] = _mm256_srai_epi32(_mm256_add_epi32(x0, x4), kShift);
  out[3] = _mm256_srai_epi32(_mm256_add_epi32(x8, x6), kShift);
  out[4] = _mm256_srai_epi32(_mm256_sub_epi32(x8, x6), kShift);
  out[5] = _mm256_srai_epi32(_mm256_sub_epi32(x0, x4), kShift);
  out[6] = _mm256_srai_epi32(_mm256_sub_epi32(x3, x2), kShift);
  out[7] = _mm256_srai_epi32(_mm256_sub_epi32(x7, x1), kShift);
}

// Results a and b of eight lanes, saturated to 16 bits: [a lanes 0-7 | b lanes 0-7].
inline __m256i PackTwo(__m256i a, __m256i b) {
  return _mm256_permute4x64_epi64(_mm256_packs_epi32(a, b), _MM_SHUFFLE(3, 1, 2, 0));
}

// The block's rows in pairs, [0 | 1], [2 | 3], [4 | 5], [6 | 7]: four plain loads, which the
// shape test reads as they are.
struct BlockRows {
  __m256i r01, r23, r45, r67;
};

inline BlockRows LoadBlockRows(const int16_t* block) {
  const auto load = [block](int k) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block + 16 * k)); };
  return {load(0), load(1), load(2), load(3)};
}

// Whether every coefficient but the DC and coefficient 63 is zero, and coefficient 63 is -1, 0 or
// 1: then the output is the DC's flat value plus a constant pattern (idct_tables.h).
inline bool OnlyDcAndLast(const int16_t* block, const BlockRows& rows) {
  const __m256i notDc = _mm256_setr_epi16(0, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
  const __m256i notLast = _mm256_setr_epi16(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0);
  const __m256i ac = _mm256_or_si256(_mm256_or_si256(_mm256_and_si256(rows.r01, notDc), rows.r23),
                                     _mm256_or_si256(rows.r45, _mm256_and_si256(rows.r67, notLast)));
  return _mm256_testz_si256(ac, ac) != 0 && static_cast<unsigned>(block[63] + 1) <= 2u;
}

// Such a block's output, rows[k] holding rows [2k | 2k + 1]: (Store16(8 * DC) + rounding + h) >>
// 6 with 16-bit saturation. With the reference's rounding 32 that is exact wherever the sum fits
// and beyond 255 or below -256 (so clipped alike) wherever it saturates; not yet clipped to
// -256..255. A put passes 32 + (128 << 6), which adds its mid-grey: the sum cannot fall below
// -32768 (h + 32 > 0), and where it saturates above, the sample is 255 either way.
inline void DcAndLastRows(const int16_t* block, const BlockRows& in, __m256i rounding, __m256i rows[4]) {
  // Store16(8 * DC) in every lane: three saturating doublings of the broadcast DC.
  __m256i base = _mm256_broadcastw_epi16(_mm256_castsi256_si128(in.r01));
  base = _mm256_adds_epi16(base, base);
  base = _mm256_adds_epi16(base, base);
  base = _mm256_adds_epi16(base, base);
  const int16_t* const terms = kIdctLastCoefficientTerms[block[63] + 1];
#pragma GCC unroll 4
  for (int k = 0; k < 4; ++k) {
    const __m256i h = _mm256_load_si256(reinterpret_cast<const __m256i*>(terms + 16 * k));
    rows[k] = _mm256_srai_epi16(_mm256_adds_epi16(base, _mm256_add_epi16(h, rounding)), 6);
  }
}

// The column pass's pairs, lanes 0-7 for columns 0-7, from the row pass's results out[k] (column
// k of the intermediate block, its lanes rows 0, 4, 2, 6 | 1, 7, 5, 3). The reference's 16-bit
// store is a saturating pack of two columns, which leaves the pairs (0, 4), (2, 6) of both in the
// low half and (1, 7), (5, 3) in the high half; a 32-bit shuffle gathers each kind for four
// columns and a 128-bit permute joins columns 0-3 and 4-7.
__attribute__((always_inline)) inline Pairs ColumnPairs(const __m256i out[8]) {
  const __m256 q01 = _mm256_castsi256_ps(_mm256_packs_epi32(out[0], out[1]));
  const __m256 q23 = _mm256_castsi256_ps(_mm256_packs_epi32(out[2], out[3]));
  const __m256 q45 = _mm256_castsi256_ps(_mm256_packs_epi32(out[4], out[5]));
  const __m256 q67 = _mm256_castsi256_ps(_mm256_packs_epi32(out[6], out[7]));
  // [(0, 4) of columns 0-3 | (1, 7) of columns 0-3], and so on.
  const __m256i first0 = _mm256_castps_si256(_mm256_shuffle_ps(q01, q23, _MM_SHUFFLE(2, 0, 2, 0)));
  const __m256i first1 = _mm256_castps_si256(_mm256_shuffle_ps(q45, q67, _MM_SHUFFLE(2, 0, 2, 0)));
  const __m256i second0 = _mm256_castps_si256(_mm256_shuffle_ps(q01, q23, _MM_SHUFFLE(3, 1, 3, 1)));
  const __m256i second1 = _mm256_castps_si256(_mm256_shuffle_ps(q45, q67, _MM_SHUFFLE(3, 1, 3, 1)));
  return {_mm256_permute2x128_si256(first0, first1, 0x20), _mm256_permute2x128_si256(second0, second1, 0x20),
          _mm256_permute2x128_si256(first0, first1, 0x31), _mm256_permute2x128_si256(second0, second1, 0x31)};
}

// Both passes, the column pass with `columnBias`: out[j] holds output row j in eight 32-bit
// lanes, columns 0-7.
__attribute__((always_inline)) inline void TransformToRows(const BlockRows& rows, __m256i columnBias, __m256i out[8]) {
  // Row pass on [0 | 1], [4 | 7], [2 | 5], [6 | 3], so that its lanes are rows 0, 4, 2, 6 | 1, 7, 5,
  // 3 and the column pass's pairs need no reordering: out[k] is the row pass's result k of each
  // row, column k of the intermediate block.
  const __m256i r47 = _mm256_blend_epi32(rows.r45, rows.r67, 0xF0);
  const __m256i r25 = _mm256_blend_epi32(rows.r23, rows.r45, 0xF0);
  const __m256i r63 = _mm256_blend_epi32(rows.r67, rows.r23, 0xF0);
  Pass<true>(GatherPairs(rows.r01, r47, r25, r63), out, Splat(&Splats::rowBias));
  // Column pass: lanes are columns; out[j] holds row j of the result.
  Pass<false>(ColumnPairs(out), out, columnBias);
}

// Both passes as InverseDctAvx2 needs them: rows[k] holds output rows [2k | 2k + 1], saturated to
// 16 bits but not yet clipped to -256..255.
__attribute__((always_inline)) inline void Transform(const BlockRows& in, __m256i rows[4]) {
  __m256i out[8];
  TransformToRows(in, Splat(&Splats::columnBias), out);
#pragma GCC unroll 4
  for (int k = 0; k < 4; ++k) rows[k] = PackTwo(out[2 * k], out[2 * k + 1]);
}

// The SSE2 kernel's arithmetic (idct_sse2.cpp) on eight 32-bit lanes, so that each pass runs once
// over all eight rows or columns. Instead of full transposes, the row pass's input pairs are
// gathered by a byte shuffle per line and a 4 x 4 transpose of 32-bit pairs; its lanes hold the rows
// in an order (0, 4, 2, 6 | 1, 7, 5, 3) that leaves the column pass's pairs in place after the
// 16-bit pack, so that a 32-bit shuffle and a 128-bit permute gather them. A block holding only the
// DC and a coefficient 63 of -1, 0 or 1 (what mismatch control leaves) skips both passes
// (idct_tables.h). The reconstruction kernels add the result to the prediction (or put it over
// mid-grey) straight from the registers and leave the block zero.
void InverseDctAvx2(int16_t* block, const int16_t*) {
  const BlockRows in = LoadBlockRows(block);
  __m256i rows[4];
  if (OnlyDcAndLast(block, in)) {
    DcAndLastRows(block, in, Splat(&Splats::rounding16), rows);
  } else {
    Transform(in, rows);
  }
  const __m256i low = _mm256_set1_epi16(-256), high = _mm256_set1_epi16(255);
#pragma GCC unroll 4
  for (int k = 0; k < 4; ++k) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(block + 16 * k), _mm256_min_epi16(_mm256_max_epi16(rows[k], low), high));
  }
}

// Two rows of 8 samples, `stride` apart, as sixteen 16-bit values [row | row + stride].
inline __m256i LoadTwoRows(const uint8_t* p, ptrdiff_t stride) {
  const __m128i a = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
  const __m128i b = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + stride));
  return _mm256_cvtepu8_epi16(_mm_unpacklo_epi64(a, b));
}

// Sums [row k | row k + 1] and [row k + 2 | row k + 3] packed to bytes with unsigned saturation
// and stored as rows k..k + 3: the pack leaves them in the order k, k + 2 | k + 1, k + 3.
inline void StoreFourRows(uint8_t* p, ptrdiff_t stride, __m256i a, __m256i b) {
  const __m256i bytes = _mm256_packus_epi16(a, b);
  const __m128i low = _mm256_castsi256_si128(bytes), high = _mm256_extracti128_si256(bytes, 1);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(p), low);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(p + stride), high);
  _mm_storeh_pi(reinterpret_cast<__m64*>(p + 2 * stride), _mm_castsi128_ps(low));
  _mm_storeh_pi(reinterpret_cast<__m64*>(p + 3 * stride), _mm_castsi128_ps(high));
}

// Two rows of 8 samples, `stride` apart, as sixteen 16-bit values in the order that
// _mm256_packs_epi32 gives two rows of eight 32-bit lanes: [row 0-3, row + stride 0-3 | row 4-7,
// row + stride 4-7].
inline __m256i LoadTwoRowsByHalves(const uint8_t* p, ptrdiff_t stride) {
  const __m128i a = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
  const __m128i b = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + stride));
  return _mm256_cvtepu8_epi16(_mm_unpacklo_epi32(a, b));
}

// Rows k..k + 3 of the column pass (eight 32-bit lanes each, out[0..3]) saturated to 16 bits, with
// the prediction added if kAdd (a put's grey is in the column bias), packed to bytes with unsigned
// saturation and stored. The packs leave each row's halves 16 bytes apart; one dword permute puts
// them together: [row k | row k + 1 | row k + 2 | row k + 3].
template <bool kAdd>
__attribute__((always_inline)) inline void ReconstructFourRows(uint8_t* p, ptrdiff_t stride, const __m256i out[4]) {
  __m256i a = _mm256_packs_epi32(out[0], out[1]), b = _mm256_packs_epi32(out[2], out[3]);
  if (kAdd) {
    a = _mm256_adds_epi16(a, LoadTwoRowsByHalves(p, stride));
    b = _mm256_adds_epi16(b, LoadTwoRowsByHalves(p + 2 * stride, stride));
  }
  const __m256i bytes =
      _mm256_permutevar8x32_epi32(_mm256_packus_epi16(a, b), _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
  const __m128i low = _mm256_castsi256_si128(bytes), high = _mm256_extracti128_si256(bytes, 1);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(p), low);
  _mm_storeh_pi(reinterpret_cast<__m64*>(p + stride), _mm_castsi128_ps(low));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(p + 2 * stride), high);
  _mm_storeh_pi(reinterpret_cast<__m64*>(p + 3 * stride), _mm_castsi128_ps(high));
}

// InverseDctAvx2 and the SSE2 block addition or put (block_sse2.cpp) in one: the sums saturate in
// 16 bits and pack to bytes with unsigned saturation, as there. The clip of the transform to
// -256..255 may be left out: any value beyond it gives a sum beyond 0..255 on the same side. For a
// put, the grey 128 comes with the column pass's bias, so the 16-bit saturation acts on the
// transform plus 128; with the unsigned saturation after it, every sample is still the clamp of
// that sum to 0..255.
template <bool kAdd>
void InverseDctReconstructAvx2(uint8_t* d, ptrdiff_t stride, int16_t* block, const int16_t*, const uint8_t*) {
  const BlockRows in = LoadBlockRows(block);
  if (OnlyDcAndLast(block, in)) {
    __m256i rows[4];
    DcAndLastRows(block, in, Splat(kAdd ? &Splats::rounding16 : &Splats::roundingGrey16), rows);
    block[0] = 0;
    block[63] = 0;
#pragma GCC unroll 2
    for (int k = 0; k < 4; k += 2, d += 4 * stride) {
      if (kAdd) {
        StoreFourRows(d, stride, _mm256_adds_epi16(rows[k], LoadTwoRows(d, stride)),
                      _mm256_adds_epi16(rows[k + 1], LoadTwoRows(d + 2 * stride, stride)));
      } else {
        StoreFourRows(d, stride, rows[k], rows[k + 1]);
      }
    }
    return;
  }
  __m256i out[8];
  TransformToRows(in, Splat(kAdd ? &Splats::columnBias : &Splats::columnBiasGrey), out);
  const __m256i zero = _mm256_setzero_si256();
#pragma GCC unroll 4
  for (int k = 0; k < 4; ++k) _mm256_storeu_si256(reinterpret_cast<__m256i*>(block + 16 * k), zero);
  ReconstructFourRows<kAdd>(d, stride, out);
  ReconstructFourRows<kAdd>(d + 4 * stride, stride, out + 4);
}

}  // namespace

void InitIdctDspAvx2(IdctDsp& dsp) {
  dsp.inverseDct = InverseDctAvx2;
  dsp.inverseDctAdd = InverseDctReconstructAvx2<true>;
  dsp.inverseDctPut = InverseDctReconstructAvx2<false>;
}

}  // namespace framelift
