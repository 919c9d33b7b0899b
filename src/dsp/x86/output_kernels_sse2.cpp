// SSE2 row kernels of the bitmap writer, 16 samples per step, byte-identical to the reference;
// rows narrower than one step use the reference kernels.
#include "dsp/output_kernels.h"

#include <emmintrin.h>

#include "dsp/output_dsp_inl.h"

namespace framelift {

namespace {

constexpr int kStep = 16;

inline __m128i Lo16(__m128i v) { return _mm_unpacklo_epi8(v, _mm_setzero_si128()); }
inline __m128i Hi16(__m128i v) { return _mm_unpackhi_epi8(v, _mm_setzero_si128()); }
inline __m128i Load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void Store(uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

// Every filter is evaluated in 16-bit lanes. Its largest tap is split as 256 + (tap - 256), so sum =
// 256 * s + t with |t + 128| < 2^15; then (sum + 128) >> 8 = s + ((t + 128) >> 8) exactly, and the
// additions may wrap in between because the final t fits.
template <VerticalFilter F>
void VerticalRow(const uint8_t* const rows[6], uint8_t* out, int width) {
  using Taps = VerticalTaps<F>;
  if (width < kStep) {
    referenceOutputKernels.vertical[F](rows, out, width);
    return;
  }
  __m128i taps[6];
  for (int k = 0; k < 6; ++k) taps[k] = _mm_set1_epi16(static_cast<int16_t>(Taps::kSplit[k]));
  const __m128i round = _mm_set1_epi16(kUpsampleRound);
  ForEachStep<kStep>(width, [&](int x) {
    __m128i lo = round, hi = round, bigLo = round, bigHi = round;
    for (int k = 0; k < 6; ++k) {
      const __m128i v = Load(rows[k] + x);
      const __m128i vLo = Lo16(v), vHi = Hi16(v);
      lo = _mm_add_epi16(lo, _mm_mullo_epi16(vLo, taps[k]));
      hi = _mm_add_epi16(hi, _mm_mullo_epi16(vHi, taps[k]));
      if (k == Taps::kBig) {
        bigLo = vLo;
        bigHi = vHi;
      }
    }
    lo = _mm_add_epi16(_mm_srai_epi16(lo, kUpsampleShift), bigLo);
    hi = _mm_add_epi16(_mm_srai_epi16(hi, kUpsampleShift), bigHi);
    Store(out + x, _mm_packus_epi16(lo, hi));
  });
}

// 16-bit lanes of X(i + k), k = -3..3, for the 8 columns of one half.
struct Columns {
  __m128i c[7];
  const __m128i& operator[](int k) const { return c[k + 3]; }
};

inline void LoadColumns(const uint8_t* in, Columns& lo, Columns& hi) {
  for (int k = -3; k <= 3; ++k) {
    const __m128i v = Load(in + k);
    lo.c[k + 3] = Lo16(v);
    hi.c[k + 3] = Hi16(v);
  }
}

inline __m128i Mul(__m128i v, int tap) { return _mm_mullo_epi16(v, _mm_set1_epi16(static_cast<int16_t>(tap))); }

// MPEG-1 siting: the centre tap on X(i) as 256 + kMpeg1CentreRest.
inline __m128i Mpeg1Even(const Columns& c) {
  __m128i t = _mm_add_epi16(Mul(c[-3], kM1Taps[0]), Mul(c[-2], kM1Taps[1]));
  t = _mm_add_epi16(t, _mm_add_epi16(Mul(c[-1], kM1Taps[2]), Mul(c[0], kMpeg1CentreRest)));
  t = _mm_add_epi16(t, _mm_add_epi16(Mul(c[1], kM1Taps[4]), Mul(c[2], kM1Taps[5])));
  t = _mm_add_epi16(t, _mm_set1_epi16(kUpsampleRound));
  return _mm_add_epi16(_mm_srai_epi16(t, kUpsampleShift), c[0]);
}
inline __m128i Mpeg1Odd(const Columns& c) {
  __m128i t = _mm_add_epi16(Mul(c[3], kM1Taps[0]), Mul(c[2], kM1Taps[1]));
  t = _mm_add_epi16(t, _mm_add_epi16(Mul(c[1], kM1Taps[2]), Mul(c[0], kMpeg1CentreRest)));
  t = _mm_add_epi16(t, _mm_add_epi16(Mul(c[-1], kM1Taps[4]), Mul(c[-2], kM1Taps[5])));
  t = _mm_add_epi16(t, _mm_set1_epi16(kUpsampleRound));
  return _mm_add_epi16(_mm_srai_epi16(t, kUpsampleShift), c[0]);
}
// MPEG-2 siting, odd samples: with s = X(i) + X(i+1), the centre tap times s is 256 (s >> 1) +
// 128 (s & 1) + kMpeg2CentreRest * s.
inline __m128i Mpeg2Odd(const Columns& c) {
  const __m128i s = _mm_add_epi16(c[0], c[1]);
  __m128i t = _mm_add_epi16(Mul(s, kMpeg2CentreRest), Mul(_mm_add_epi16(c[-1], c[2]), kM2Taps[1]));
  t = _mm_add_epi16(t, Mul(_mm_add_epi16(c[-2], c[3]), kM2Taps[0]));
  t = _mm_add_epi16(t, _mm_add_epi16(_mm_set1_epi16(kUpsampleRound),
                                     _mm_slli_epi16(_mm_and_si128(s, _mm_set1_epi16(1)), kUpsampleShift - 1)));
  return _mm_add_epi16(_mm_srai_epi16(t, kUpsampleShift), _mm_srli_epi16(s, 1));
}

template <bool kMpeg2>
void HorizontalRow(const uint8_t* in, uint8_t* out, int width) {
  if (width < kStep) {
    referenceOutputKernels.horizontal[kMpeg2 ? 1 : 0](in, out, width);
    return;
  }
  ForEachStep<kStep>(width, [&](int i) {
    Columns lo, hi;
    LoadColumns(in + i, lo, hi);
    const __m128i even = kMpeg2 ? Load(in + i) : _mm_packus_epi16(Mpeg1Even(lo), Mpeg1Even(hi));
    const __m128i odd = kMpeg2 ? _mm_packus_epi16(Mpeg2Odd(lo), Mpeg2Odd(hi))
                               : _mm_packus_epi16(Mpeg1Odd(lo), Mpeg1Odd(hi));
    Store(out + 2 * i, _mm_unpacklo_epi8(even, odd));
    Store(out + 2 * i + 16, _mm_unpackhi_epi8(even, odd));
  });
}

// Four pixels as (b, g, r, 0) dwords to 12 contiguous bytes (the top four bytes zero).
inline __m128i PackPixels(__m128i p) {
  const __m128i evenDwords = _mm_set_epi32(0, -1, 0, -1);
  const __m128i q = _mm_or_si128(_mm_and_si128(p, evenDwords), _mm_srli_epi64(_mm_andnot_si128(evenDwords, p), 8));
  return _mm_or_si128(_mm_move_epi64(q), _mm_slli_si128(_mm_srli_si128(q, 8), 6));
}

inline void StoreBgr(uint8_t* out, __m128i b, __m128i g, __m128i r) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i bgLo = _mm_unpacklo_epi8(b, g), bgHi = _mm_unpackhi_epi8(b, g);
  const __m128i rLo = _mm_unpacklo_epi8(r, zero), rHi = _mm_unpackhi_epi8(r, zero);
  const __m128i c0 = PackPixels(_mm_unpacklo_epi16(bgLo, rLo));
  const __m128i c1 = PackPixels(_mm_unpackhi_epi16(bgLo, rLo));
  const __m128i c2 = PackPixels(_mm_unpacklo_epi16(bgHi, rHi));
  const __m128i c3 = PackPixels(_mm_unpackhi_epi16(bgHi, rHi));
  Store(out, _mm_or_si128(c0, _mm_slli_si128(c1, 12)));
  Store(out + 16, _mm_or_si128(_mm_srli_si128(c1, 4), _mm_slli_si128(c2, 8)));
  Store(out + 32, _mm_or_si128(_mm_srli_si128(c2, 8), _mm_slli_si128(c3, 4)));
}

inline __m128i PairWords(int32_t a, int32_t b) { return _mm_set1_epi32(WordPair(a, b)); }

struct BgrConstants {
  __m128i luma;                        // pmaddwd pair (Y, 2 Y + kLumaPairBias)
  __m128i cbuPair, crvPair, cgPair;    // pmaddwd pairs over (Cb - 128, Cr - 128)
  __m128i kCbu, kCrv, kCgu, kCgv;      // multiples of 65536
};

// One channel's 16.16 high part for 8 pixels: the sums >> 16, in 16-bit lanes.
inline __m128i HighPart(__m128i a0, __m128i a1) {
  return _mm_packs_epi32(_mm_srai_epi32(a0, 16), _mm_srai_epi32(a1, 16));
}

// Blue, green, red of 8 pixels in 16-bit lanes (not yet clipped) from y = Y, u = Cb - 128,
// v = Cr - 128, each 16.16 coefficient split as 65536 * k + lo with lo in int16 range: the whole luma term once (the pair of output_dsp_inl.h), plus each colour's
// chroma rests in 32 bits and its multiples of 65536 in 16 bits.
inline void Convert8(__m128i y, __m128i u, __m128i v, const BgrConstants& k, __m128i& b, __m128i& g, __m128i& r) {
  const __m128i twiceY = _mm_add_epi16(y, _mm_add_epi16(y, _mm_set1_epi16(kLumaPairBias)));
  const __m128i l0 = _mm_madd_epi16(_mm_unpacklo_epi16(y, twiceY), k.luma);
  const __m128i l1 = _mm_madd_epi16(_mm_unpackhi_epi16(y, twiceY), k.luma);
  const __m128i uv0 = _mm_unpacklo_epi16(u, v), uv1 = _mm_unpackhi_epi16(u, v);
  b = HighPart(_mm_add_epi32(l0, _mm_madd_epi16(uv0, k.cbuPair)), _mm_add_epi32(l1, _mm_madd_epi16(uv1, k.cbuPair)));
  r = HighPart(_mm_add_epi32(l0, _mm_madd_epi16(uv0, k.crvPair)), _mm_add_epi32(l1, _mm_madd_epi16(uv1, k.crvPair)));
  g = HighPart(_mm_add_epi32(l0, _mm_madd_epi16(uv0, k.cgPair)), _mm_add_epi32(l1, _mm_madd_epi16(uv1, k.cgPair)));
  b = _mm_add_epi16(b, _mm_mullo_epi16(u, k.kCbu));
  r = _mm_add_epi16(r, _mm_mullo_epi16(v, k.kCrv));
  g = _mm_add_epi16(g, _mm_add_epi16(_mm_mullo_epi16(u, k.kCgu), _mm_mullo_epi16(v, k.kCgv)));
}

void BgrRow(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, uint8_t* out, int width,
            const YuvToRgbCoefficients& matrix) {
  if (width < kStep) {
    BgrRowReference(y, cb, cr, out, width, matrix);
    return;
  }
  const SplitMatrix m = SplitCoefficients(matrix);
  BgrConstants k;
  k.luma = PairWords(kLumaPairY, kLumaPairTwiceY);
  k.cbuPair = PairWords(m.cbu.low, 0);
  k.crvPair = PairWords(0, m.crv.low);
  k.cgPair = PairWords(m.cgu.low, m.cgv.low);
  k.kCbu = _mm_set1_epi16(static_cast<int16_t>(m.cbu.high));
  k.kCrv = _mm_set1_epi16(static_cast<int16_t>(m.crv.high));
  k.kCgu = _mm_set1_epi16(static_cast<int16_t>(m.cgu.high));
  k.kCgv = _mm_set1_epi16(static_cast<int16_t>(m.cgv.high));
  const __m128i c128 = _mm_set1_epi16(128);
  ForEachStep<kStep>(width, [&](int x) {
    const __m128i yv = Load(y + x), uv = Load(cb + x), vv = Load(cr + x);
    __m128i b0, g0, r0, b1, g1, r1;
    Convert8(Lo16(yv), _mm_sub_epi16(Lo16(uv), c128), _mm_sub_epi16(Lo16(vv), c128), k, b0, g0, r0);
    Convert8(Hi16(yv), _mm_sub_epi16(Hi16(uv), c128), _mm_sub_epi16(Hi16(vv), c128), k, b1, g1, r1);
    StoreBgr(out + 3 * x, _mm_packus_epi16(b0, b1), _mm_packus_epi16(g0, g1), _mm_packus_epi16(r0, r1));
  });
}

}  // namespace

const OutputKernels sse2OutputKernels = {
    "sse2",
    {VerticalRow<kVerticalFrame>, VerticalRow<kVerticalFieldNear>, VerticalRow<kVerticalFieldFar>},
    VerticalFramePairOf<VerticalRow<kVerticalFrame>>,
    {HorizontalRow<false>, HorizontalRow<true>},
    BgrRow,
};

}  // namespace framelift
