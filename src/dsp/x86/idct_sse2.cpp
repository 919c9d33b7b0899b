// The inverse DCT on SSE2, bit for bit the reference's (dsp/idct_c.cpp), and its add/put forms:
// both passes four lanes at a time with 32-bit intermediates.
#include "dsp/idct_dsp.h"
#include "dsp/idct_tables.h"
#include "dsp/idct_weights.h"

#include <emmintrin.h>

namespace framelift {

namespace {

inline __m128i Pair(int16_t a, int16_t b) {
  return _mm_set1_epi32(static_cast<int32_t>(static_cast<uint16_t>(a) | static_cast<uint32_t>(static_cast<uint16_t>(b)) << 16));
}

// (181 * s + 128) >> 8 exactly, for any 32-bit s; 181 * h as (h << 7) + (h << 5) + (h << 4) + (h << 2) + h.
static_assert(kIdctSqrtHalf == 128 + 32 + 16 + 4 + 1, "the shifts of ScaleBySqrtHalf form 181");
inline __m128i ScaleBySqrtHalf(__m128i s) {
  const __m128i h = _mm_srai_epi32(s, 8);
  const __m128i h181 = _mm_add_epi32(
      _mm_add_epi32(_mm_slli_epi32(h, 7), _mm_slli_epi32(h, 5)),
      _mm_add_epi32(_mm_add_epi32(_mm_slli_epi32(h, 4), _mm_slli_epi32(h, 2)), h));
  const __m128i l = _mm_and_si128(s, _mm_set1_epi32(255));
  const __m128i l181 = _mm_srli_epi32(_mm_add_epi32(_mm_madd_epi16(l, _mm_set1_epi32(kIdctSqrtHalf)), _mm_set1_epi32(128)), 8);
  return _mm_add_epi32(h181, l181);
}

// v[k] lane j := v[j] lane k.
inline void Transpose(__m128i v[8]) {
  const __m128i a0 = _mm_unpacklo_epi16(v[0], v[1]), a1 = _mm_unpackhi_epi16(v[0], v[1]);
  const __m128i a2 = _mm_unpacklo_epi16(v[2], v[3]), a3 = _mm_unpackhi_epi16(v[2], v[3]);
  const __m128i a4 = _mm_unpacklo_epi16(v[4], v[5]), a5 = _mm_unpackhi_epi16(v[4], v[5]);
  const __m128i a6 = _mm_unpacklo_epi16(v[6], v[7]), a7 = _mm_unpackhi_epi16(v[6], v[7]);
  const __m128i b0 = _mm_unpacklo_epi32(a0, a2), b1 = _mm_unpackhi_epi32(a0, a2);
  const __m128i b2 = _mm_unpacklo_epi32(a1, a3), b3 = _mm_unpackhi_epi32(a1, a3);
  const __m128i b4 = _mm_unpacklo_epi32(a4, a6), b5 = _mm_unpackhi_epi32(a4, a6);
  const __m128i b6 = _mm_unpacklo_epi32(a5, a7), b7 = _mm_unpackhi_epi32(a5, a7);
  v[0] = _mm_unpacklo_epi64(b0, b4);
  v[1] = _mm_unpackhi_epi64(b0, b4);
  v[2] = _mm_unpacklo_epi64(b1, b5);
  v[3] = _mm_unpackhi_epi64(b1, b5);
  v[4] = _mm_unpacklo_epi64(b2, b6);
  v[5] = _mm_unpackhi_epi64(b2, b6);
  v[6] = _mm_unpacklo_epi64(b3, b7);
  v[7] = _mm_unpackhi_epi64(b3, b7);
}

// The pairs of one pass's inputs for four lanes: (0, 4), (2, 6), (1, 7), (5, 3).
struct Pairs {
  __m128i p04, p26, p17, p53;
};

inline Pairs LowPairs(const __m128i v[8]) {
  return {_mm_unpacklo_epi16(v[0], v[4]), _mm_unpacklo_epi16(v[2], v[6]), _mm_unpacklo_epi16(v[1], v[7]),
          _mm_unpacklo_epi16(v[5], v[3])};
}

inline Pairs HighPairs(const __m128i v[8]) {
  return {_mm_unpackhi_epi16(v[0], v[4]), _mm_unpackhi_epi16(v[2], v[6]), _mm_unpackhi_epi16(v[1], v[7]),
          _mm_unpackhi_epi16(v[5], v[3])};
}

// One pass on four lanes; kRow selects the row pass's scaling (<< 11, bias 128, results >> 8)
// or the column pass's (<< 8, bias 8192, rotations (+4) >> 3, results >> 14).
template <bool kRow>
inline void Pass(const Pairs& in, __m128i out[8]) {
  const int16_t dcScale = kRow ? kIdctRowDcScale : kIdctColumnDcScale;
  const __m128i bias = _mm_set1_epi32(kRow ? kIdctRowBias : kIdctColumnBias);
  __m128i x8 = _mm_add_epi32(_mm_madd_epi16(in.p04, Pair(dcScale, dcScale)), bias);
  __m128i x0 = _mm_add_epi32(_mm_madd_epi16(in.p04, Pair(dcScale, static_cast<int16_t>(-dcScale))), bias);
  __m128i x2 = _mm_madd_epi16(in.p26, Pair(kIdctW6, -kIdctW2));
  __m128i x3 = _mm_madd_epi16(in.p26, Pair(kIdctW2, kIdctW6));
  __m128i x4 = _mm_madd_epi16(in.p17, Pair(kIdctW1, kIdctW7));
  __m128i x5 = _mm_madd_epi16(in.p17, Pair(kIdctW7, -kIdctW1));
  __m128i x6 = _mm_madd_epi16(in.p53, Pair(kIdctW5, kIdctW3));
  __m128i x7 = _mm_madd_epi16(in.p53, Pair(kIdctW3, -kIdctW5));
  if (!kRow) {
    const __m128i four = _mm_set1_epi32(4);
    x2 = _mm_srai_epi32(_mm_add_epi32(x2, four), 3);
    x3 = _mm_srai_epi32(_mm_add_epi32(x3, four), 3);
    x4 = _mm_srai_epi32(_mm_add_epi32(x4, four), 3);
    x5 = _mm_srai_epi32(_mm_add_epi32(x5, four), 3);
    x6 = _mm_srai_epi32(_mm_add_epi32(x6, four), 3);
    x7 = _mm_srai_epi32(_mm_add_epi32(x7, four), 3);
  }
  // Second stage.
  const __m128i x1 = _mm_add_epi32(x4, x6);
  x4 = _mm_sub_epi32(x4, x6);
  x6 = _mm_add_epi32(x5, x7);
  x5 = _mm_sub_epi32(x5, x7);
  // Third stage.
  x7 = _mm_add_epi32(x8, x3);
  x8 = _mm_sub_epi32(x8, x3);
  x3 = _mm_add_epi32(x0, x2);
  x0 = _mm_sub_epi32(x0, x2);
  x2 = ScaleBySqrtHalf(_mm_add_epi32(x4, x5));
  x4 = ScaleBySqrtHalf(_mm_sub_epi32(x4, x5));
  // Fourth stage.
  constexpr int kShift = kRow ? kIdctRowShift : kIdctColumnShift;
  out[0] = _mm_srai_epi32(_mm_add_epi32(x7, x1), kShift);
  out[1] = _mm_srai_epi32(_mm_add_epi32(x3, x2), kShift);
  out[2] = _mm_srai_epi32(_mm_add_epi32(x0, x4), kShift);
  out[3] = _mm_srai_epi32(_mm_add_epi32(x8, x6), kShift);
  out[4] = _mm_srai_epi32(_mm_sub_epi32(x8, x6), kShift);
  out[5] = _mm_srai_epi32(_mm_sub_epi32(x0, x4), kShift);
  out[6] = _mm_srai_epi32(_mm_sub_epi32(x3, x2), kShift);
  out[7] = _mm_srai_epi32(_mm_sub_epi32(x7, x1), kShift);
}

// Both passes over v (the block's rows, 16-bit): v holds the clipped output rows afterwards.
__attribute__((always_inline)) inline void Transform(__m128i v[8]) {
  __m128i lo[8], hi[8];
  Transpose(v);
  Pass<true>(LowPairs(v), lo);
  Pass<true>(HighPairs(v), hi);
#pragma GCC unroll 8
  for (int k = 0; k < 8; ++k) v[k] = _mm_packs_epi32(lo[k], hi[k]);  // 16-bit store, saturated
  Transpose(v);
  Pass<false>(LowPairs(v), lo);
  Pass<false>(HighPairs(v), hi);
  const __m128i low = _mm_set1_epi16(-256), high = _mm_set1_epi16(255);
#pragma GCC unroll 8
  for (int k = 0; k < 8; ++k) v[k] = _mm_min_epi16(_mm_max_epi16(_mm_packs_epi32(lo[k], hi[k]), low), high);
}

inline void LoadBlock(const int16_t* block, __m128i v[8]) {
#pragma GCC unroll 8
  for (int r = 0; r < 8; ++r) v[r] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 8 * r));
}

// Whether every coefficient but the DC and coefficient 63 is zero, and coefficient 63 is -1, 0 or
// 1: then the output is the DC's flat value plus a constant pattern (idct_tables.h).
inline bool OnlyDcAndLast(const int16_t* block, const __m128i v[8]) {
  const __m128i ac = _mm_or_si128(_mm_or_si128(_mm_or_si128(v[1], v[2]), _mm_or_si128(v[3], v[4])),
                                  _mm_or_si128(_mm_or_si128(v[5], v[6]),
                                               _mm_or_si128(_mm_slli_si128(v[7], 2), _mm_srli_si128(v[0], 2))));
  return _mm_movemask_epi8(_mm_cmpeq_epi8(ac, _mm_setzero_si128())) == 0xFFFF &&
         static_cast<unsigned>(block[63] + 1) <= 2u;
}

// Such a block's output rows: (Store16(8 * DC) + 32 + h) >> 6 with 16-bit saturation, which is
// exact wherever the sum fits and beyond 255 or below -256 (so clipped alike) wherever it
// saturates. Not yet clipped to -256..255.
inline void DcAndLastRows(const int16_t* block, __m128i v[8]) {
  int32_t dc = block[0] * 8;
  dc = dc > 32767 ? 32767 : (dc < -32768 ? -32768 : dc);
  const __m128i base = _mm_set1_epi16(static_cast<int16_t>(dc));
  const __m128i rounding = _mm_set1_epi16(32);
  const int16_t* const terms = kIdctLastCoefficientTerms[block[63] + 1];
#pragma GCC unroll 8
  for (int r = 0; r < 8; ++r) {
    const __m128i h = _mm_load_si128(reinterpret_cast<const __m128i*>(terms + 8 * r));
    v[r] = _mm_srai_epi16(_mm_adds_epi16(base, _mm_add_epi16(h, rounding)), 6);
  }
}

// The block is transposed so that each vector holds one coefficient position of eight rows; the
// row pass then runs on rows 0-3 and 4-7 side by side, its results are packed to 16 bits with
// saturation (the reference's 16-bit store), transposed back, and the column pass runs on
// columns 0-3 and 4-7. The rotations are formed by pmaddwd on pairs of 16-bit inputs: their exact
// integer values are the reference's, which never overflow 32 bits for 16-bit inputs. The products
// by 181, which the reference forms in 64 bits, are split as 181 * (s >> 8) +
// ((181 * (s & 255) + 128) >> 8), the same value in 32 bits. The zero shortcuts give what the full
// path gives, so only the whole-block shortcut is kept: the DC alone or with coefficient 63 of
// -1 or 1 (idct_tables.h).
void InverseDctSse2(int16_t* block, const int16_t*) {
  __m128i v[8];
  LoadBlock(block, v);
  if (OnlyDcAndLast(block, v)) {
    DcAndLastRows(block, v);
    const __m128i low = _mm_set1_epi16(-256), high = _mm_set1_epi16(255);
#pragma GCC unroll 8
    for (int r = 0; r < 8; ++r) v[r] = _mm_min_epi16(_mm_max_epi16(v[r], low), high);
  } else {
    Transform(v);
  }
#pragma GCC unroll 8
  for (int r = 0; r < 8; ++r) _mm_storeu_si128(reinterpret_cast<__m128i*>(block + 8 * r), v[r]);
}

// InverseDctSse2 and AddBlockSse2 / PutBlockSse2 (block_sse2.cpp) in one: the sums saturate in
// 16 bits and pack to bytes with unsigned saturation, as there. The clip of the transform to
// -256..255 may be left out: any value beyond it gives a sum beyond 0..255 on the same side.
template <bool kAdd>
void InverseDctReconstructSse2(uint8_t* d, ptrdiff_t stride, int16_t* block, const int16_t*, const uint8_t*) {
  __m128i v[8];
  LoadBlock(block, v);
  const __m128i zero = _mm_setzero_si128();
  if (OnlyDcAndLast(block, v)) {
    DcAndLastRows(block, v);
    block[0] = 0;
    block[63] = 0;
  } else {
    Transform(v);
#pragma GCC unroll 8
    for (int r = 0; r < 8; ++r) _mm_storeu_si128(reinterpret_cast<__m128i*>(block + 8 * r), zero);
  }
  const __m128i grey = _mm_set1_epi16(128);
#pragma GCC unroll 8
  for (int r = 0; r < 8; ++r) {
    uint8_t* const p = d + r * stride;
    const __m128i base = kAdd ? _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), zero) : grey;
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_packus_epi16(_mm_adds_epi16(v[r], base), zero));
  }
}

}  // namespace

void InitIdctDspSse2(IdctDsp& dsp) {
  dsp.inverseDct = InverseDctSse2;
  dsp.inverseDctAdd = InverseDctReconstructSse2<true>;
  dsp.inverseDctPut = InverseDctReconstructSse2<false>;
}

}  // namespace framelift
