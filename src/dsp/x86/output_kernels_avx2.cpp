// AVX2 row kernels of the bitmap writer: the arithmetic of the SSE2 kernels (see there for why it is
// exact) on 16 samples held as 16-bit lanes of one register, byte-identical to the reference.
// Built with -mavx2 for this file alone; chosen only when the CPU and the OS support AVX2.
#include "dsp/output_kernels.h"

#include <immintrin.h>

#include <cstdint>

#include "dsp/output_dsp_inl.h"

namespace framelift {

namespace {

constexpr int kStep = 16;

// 16 bytes widened to 16-bit lanes.
inline __m256i Load16(const uint8_t* p) {
  return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}
inline void Store(uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
inline __m256i Set16(int v) { return _mm256_set1_epi16(static_cast<int16_t>(v)); }
inline __m256i Mul(__m256i v, int tap) { return _mm256_mullo_epi16(v, Set16(tap)); }

// 16 lanes clipped to bytes, in order.
inline __m128i Narrow(__m256i v) {
  return _mm256_castsi256_si128(_mm256_permute4x64_epi64(_mm256_packus_epi16(v, v), 0x08));
}

// The six rows of a vertical filter as three pairs for pmaddubsw (unsigned samples times signed byte
// taps, two products summed into 16 bits). The big tap enters as tap - 256 (see VerticalTaps); rows
// are paired so that the absolute taps of a pair add up to at most 128, so no pair sum saturates,
// and the three pair sums plus the rounding stay inside 16 bits (every split filter's positive and
// negative taps add up to at most 121, 121 * 255 + 128 < 2^15).
template <VerticalFilter F>
struct VerticalPairs {
  static constexpr int kRows[3][2] = {{0, 1}, {2, 3}, {4, 5}};
};
template <>
struct VerticalPairs<kVerticalFieldFar> {  // its big tap is row 2's
  static constexpr int kRows[3][2] = {{0, 2}, {1, 4}, {3, 5}};
};

// The bounds above, checked for every filter: each pair's absolute taps add up to at most 128, and
// the sum of the positive (and of the negative) split taps times 255, plus the rounding, fits 16 bits.
constexpr int Abs(int v) { return v < 0 ? -v : v; }
template <VerticalFilter F>
constexpr bool PairsFit() {
  using Taps = VerticalTaps<F>;
  int positive = 0, negative = 0;
  for (int p = 0; p < 3; ++p)
    if (Abs(Taps::kSplit[VerticalPairs<F>::kRows[p][0]]) + Abs(Taps::kSplit[VerticalPairs<F>::kRows[p][1]]) > 128)
      return false;
  for (int k = 0; k < 6; ++k) (Taps::kSplit[k] > 0 ? positive : negative) += Abs(Taps::kSplit[k]);
  return positive * 255 + kUpsampleRound < 32768 && negative * 255 < 32768;
}
static_assert(PairsFit<kVerticalFrame>() && PairsFit<kVerticalFieldNear>() && PairsFit<kVerticalFieldFar>(),
              "no pmaddubsw pair saturates and no sum leaves 16 bits");

// Two signed byte taps as the pmaddubsw multiplier of (a, b) byte pairs.
inline __m256i TapPair(int a, int b) {
  return _mm256_set1_epi16(static_cast<int16_t>(static_cast<uint16_t>((a & 0xFF) | ((b & 0xFF) << 8))));
}

inline __m256i Load32(const uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }

template <VerticalFilter F>
void VerticalRow16(const uint8_t* const rows[6], uint8_t* out, int width) {
  using Taps = VerticalTaps<F>;
  ForEachStep<kStep>(width, [&](int x) {
    __m256i sum = Set16(kUpsampleRound), big = _mm256_setzero_si256();
    for (int k = 0; k < 6; ++k) {
      const __m256i v = Load16(rows[k] + x);
      sum = _mm256_add_epi16(sum, Mul(v, Taps::kSplit[k]));
      if (k == Taps::kBig) big = v;
    }
    Store(out + x, Narrow(_mm256_add_epi16(_mm256_srai_epi16(sum, kUpsampleShift), big)));
  });
}

// 32 samples per step. unpack and packus work per 128-bit lane; packing the low and the high
// unpacked halves of the same vectors brings every lane back into sample order.
template <VerticalFilter F>
void VerticalRow(const uint8_t* const rows[6], uint8_t* out, int width) {
  using Taps = VerticalTaps<F>;
  using Pairs = VerticalPairs<F>;
  if (width < 2 * kStep) {
    if (width < kStep) {
      referenceOutputKernels.vertical[F](rows, out, width);
    } else {
      VerticalRow16<F>(rows, out, width);
    }
    return;
  }
  __m256i taps[3];
  for (int p = 0; p < 3; ++p) {
    const int a = Taps::kSplit[Pairs::kRows[p][0]], b = Taps::kSplit[Pairs::kRows[p][1]];
    taps[p] = TapPair(a, b);
  }
  const __m256i round = Set16(kUpsampleRound), zero = _mm256_setzero_si256();
  const uint8_t* const pairRows[3][2] = {{rows[Pairs::kRows[0][0]], rows[Pairs::kRows[0][1]]},
                                         {rows[Pairs::kRows[1][0]], rows[Pairs::kRows[1][1]]},
                                         {rows[Pairs::kRows[2][0]], rows[Pairs::kRows[2][1]]}};
  const uint8_t* const bigRow = rows[Taps::kBig];
  const __m256i taps0 = taps[0], taps1 = taps[1], taps2 = taps[2];
  ForEachStep<2 * kStep>(width, [&](int x) {
    __m256i lo = round, hi = round;
    auto add = [&](const uint8_t* const pair[2], __m256i pairTaps) {
      const __m256i a = Load32(pair[0] + x), b = Load32(pair[1] + x);
      lo = _mm256_add_epi16(lo, _mm256_maddubs_epi16(_mm256_unpacklo_epi8(a, b), pairTaps));
      hi = _mm256_add_epi16(hi, _mm256_maddubs_epi16(_mm256_unpackhi_epi8(a, b), pairTaps));
    };
    add(pairRows[0], taps0);
    add(pairRows[1], taps1);
    add(pairRows[2], taps2);
    const __m256i big = Load32(bigRow + x);
    lo = _mm256_add_epi16(_mm256_srai_epi16(lo, kUpsampleShift), _mm256_unpacklo_epi8(big, zero));
    hi = _mm256_add_epi16(_mm256_srai_epi16(hi, kUpsampleShift), _mm256_unpackhi_epi8(big, zero));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), _mm256_packus_epi16(lo, hi));
  });
}

// Output rows 2j and 2j + 1 of the progressive frame filter, 32 samples a step: the seven source
// rows are loaded once for both (the odd row takes the same tap pairs over the rows mirrored around
// row j, so the saturation bounds of VerticalRow hold for it too), and the big tap's row, row j, is
// widened once.
void VerticalFramePair(const uint8_t* const rows[7], uint8_t* even, uint8_t* odd, int width) {
  if (width < 2 * kStep) {
    VerticalFramePairOf<VerticalRow<kVerticalFrame>>(rows, even, odd, width);
    return;
  }
  using Taps = VerticalTaps<kVerticalFrame>;
  static_assert(Taps::kBig == 3, "the big tap falls on the centre row j of both rows");
  const __m256i taps[3] = {TapPair(Taps::kSplit[0], Taps::kSplit[1]), TapPair(Taps::kSplit[2], Taps::kSplit[3]),
                           TapPair(Taps::kSplit[4], Taps::kSplit[5])};
  const __m256i round = Set16(kUpsampleRound), zero = _mm256_setzero_si256();
  const __m256i t01 = taps[0], t23 = taps[1], t45 = taps[2];
  // The row of taps over a0, a1, b0, b1, c0, c1 (the pairs), with the widened centre row added.
  auto row = [&](__m256i a0, __m256i a1, __m256i b0, __m256i b1, __m256i c0, __m256i c1, __m256i bigLo,
                 __m256i bigHi, uint8_t* out) {
    __m256i lo = _mm256_add_epi16(round, _mm256_maddubs_epi16(_mm256_unpacklo_epi8(a0, a1), t01));
    __m256i hi = _mm256_add_epi16(round, _mm256_maddubs_epi16(_mm256_unpackhi_epi8(a0, a1), t01));
    lo = _mm256_add_epi16(lo, _mm256_maddubs_epi16(_mm256_unpacklo_epi8(b0, b1), t23));
    hi = _mm256_add_epi16(hi, _mm256_maddubs_epi16(_mm256_unpackhi_epi8(b0, b1), t23));
    lo = _mm256_add_epi16(lo, _mm256_maddubs_epi16(_mm256_unpacklo_epi8(c0, c1), t45));
    hi = _mm256_add_epi16(hi, _mm256_maddubs_epi16(_mm256_unpackhi_epi8(c0, c1), t45));
    lo = _mm256_add_epi16(_mm256_srai_epi16(lo, kUpsampleShift), bigLo);
    hi = _mm256_add_epi16(_mm256_srai_epi16(hi, kUpsampleShift), bigHi);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_packus_epi16(lo, hi));
  };
  const uint8_t *const r0 = rows[0], *const r1 = rows[1], *const r2 = rows[2], *const r3 = rows[3];
  const uint8_t *const r4 = rows[4], *const r5 = rows[5], *const r6 = rows[6];
  ForEachStep<2 * kStep>(width, [&](int x) {
    const __m256i s0 = Load32(r0 + x), s1 = Load32(r1 + x), s2 = Load32(r2 + x), s3 = Load32(r3 + x);
    const __m256i s4 = Load32(r4 + x), s5 = Load32(r5 + x), s6 = Load32(r6 + x);
    const __m256i bigLo = _mm256_unpacklo_epi8(s3, zero), bigHi = _mm256_unpackhi_epi8(s3, zero);
    row(s0, s1, s2, s3, s4, s5, bigLo, bigHi, even + x);
    row(s6, s5, s4, s3, s2, s1, bigLo, bigHi, odd + x);
  });
}

template <bool kMpeg2>
void HorizontalRow16(const uint8_t* in, uint8_t* out, int width) {
  // Per 128-bit lane: 8 even then 8 odd bytes, interleaved.
  const __m256i interleave = _mm256_setr_epi8(0, 8, 1, 9, 2, 10, 3, 11, 4, 12, 5, 13, 6, 14, 7, 15,
                                              0, 8, 1, 9, 2, 10, 3, 11, 4, 12, 5, 13, 6, 14, 7, 15);
  ForEachStep<kStep>(width, [&](int i) {
    const __m256i c[7] = {Load16(in + i - 3), Load16(in + i - 2), Load16(in + i - 1), Load16(in + i),
                          Load16(in + i + 1), Load16(in + i + 2), Load16(in + i + 3)};  // c[k] = X(i + k - 3)
    __m256i even, odd;
    if (kMpeg2) {
      even = c[3];
      const __m256i s = _mm256_add_epi16(c[3], c[4]);
      __m256i t = _mm256_add_epi16(Mul(s, kMpeg2CentreRest), Mul(_mm256_add_epi16(c[2], c[5]), kM2Taps[1]));
      t = _mm256_add_epi16(t, Mul(_mm256_add_epi16(c[1], c[6]), kM2Taps[0]));
      t = _mm256_add_epi16(t, _mm256_add_epi16(Set16(kUpsampleRound),
                                               _mm256_slli_epi16(_mm256_and_si256(s, Set16(1)), kUpsampleShift - 1)));
      odd = _mm256_add_epi16(_mm256_srai_epi16(t, kUpsampleShift), _mm256_srli_epi16(s, 1));
    } else {
      __m256i t = _mm256_add_epi16(Mul(c[0], kM1Taps[0]), Mul(c[1], kM1Taps[1]));
      t = _mm256_add_epi16(t, _mm256_add_epi16(Mul(c[2], kM1Taps[2]), Mul(c[3], kMpeg1CentreRest)));
      t = _mm256_add_epi16(t, _mm256_add_epi16(Mul(c[4], kM1Taps[4]), Mul(c[5], kM1Taps[5])));
      even = _mm256_add_epi16(_mm256_srai_epi16(_mm256_add_epi16(t, Set16(kUpsampleRound)), kUpsampleShift), c[3]);
      t = _mm256_add_epi16(Mul(c[6], kM1Taps[0]), Mul(c[5], kM1Taps[1]));
      t = _mm256_add_epi16(t, _mm256_add_epi16(Mul(c[4], kM1Taps[2]), Mul(c[3], kMpeg1CentreRest)));
      t = _mm256_add_epi16(t, _mm256_add_epi16(Mul(c[2], kM1Taps[4]), Mul(c[1], kM1Taps[5])));
      odd = _mm256_add_epi16(_mm256_srai_epi16(_mm256_add_epi16(t, Set16(kUpsampleRound)), kUpsampleShift), c[3]);
    }
    // packus per lane: [even 0-7, odd 0-7 | even 8-15, odd 8-15].
    const __m256i pairs = _mm256_shuffle_epi8(_mm256_packus_epi16(even, odd), interleave);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 2 * i), pairs);
  });
}

// a * ta + b * tb for the 32 byte pairs of a and b, as the low and the high unpacked halves.
struct PairSums {
  __m256i lo, hi;
};
inline PairSums PairSum(__m256i a, __m256i b, __m256i taps) {
  return {_mm256_maddubs_epi16(_mm256_unpacklo_epi8(a, b), taps), _mm256_maddubs_epi16(_mm256_unpackhi_epi8(a, b), taps)};
}
inline PairSums Add(PairSums x, PairSums y) { return {_mm256_add_epi16(x.lo, y.lo), _mm256_add_epi16(x.hi, y.hi)}; }

// 32 source samples (64 output samples) per step, the filter sums formed by pmaddubsw over pairs of
// columns whose absolute taps add up to at most 128 (no pair saturates; MPEG-1: 26, 98, 48; MPEG-2:
// 42, 104, 62 and the pair sum X(i) + X(i + 1)). Each output half comes out in unpack order and is
// packed back from the low and high halves of the same unpacks, which restores sample order.
static_assert(Abs(kM1Taps[0]) + Abs(kM1Taps[1]) <= 128 && Abs(kM1Taps[2]) + Abs(kMpeg1CentreRest) <= 128 &&
                  Abs(kM1Taps[4]) + Abs(kM1Taps[5]) <= 128 && 2 * Abs(kM2Taps[0]) <= 128 && 2 * Abs(kM2Taps[1]) <= 128 &&
                  2 * kMpeg2CentreRest <= 128,
              "no pmaddubsw pair of the horizontal filters saturates");
template <bool kMpeg2>
void HorizontalRow(const uint8_t* in, uint8_t* out, int width) {
  if (width < 2 * kStep) {
    if (width < kStep) {
      referenceOutputKernels.horizontal[kMpeg2 ? 1 : 0](in, out, width);
    } else {
      HorizontalRow16<kMpeg2>(in, out, width);
    }
    return;
  }
  const __m256i round = Set16(kUpsampleRound);
  ForEachStep<2 * kStep>(width, [&](int i) {
    // c[k] = X(i + k - 3), spelled out so that the seven stay in registers.
    const __m256i c[7] = {Load32(in + i - 3), Load32(in + i - 2), Load32(in + i - 1), Load32(in + i),
                          Load32(in + i + 1), Load32(in + i + 2), Load32(in + i + 3)};
    __m256i even, odd;
    if (kMpeg2) {
      even = c[3];
      // The centre taps times s = X(i) + X(i + 1) as 256 (s >> 1) + 128 (s & 1) + kMpeg2CentreRest * s,
      // as in the SSE2 kernel.
      const PairSums s = PairSum(c[3], c[4], TapPair(1, 1));
      const PairSums t = Add(Add(PairSum(c[1], c[6], TapPair(kM2Taps[0], kM2Taps[5])),
                                 PairSum(c[2], c[5], TapPair(kM2Taps[1], kM2Taps[4]))),
                             PairSum(c[3], c[4], TapPair(kMpeg2CentreRest, kMpeg2CentreRest)));
      auto half = [&](__m256i sum, __m256i pair) {
        sum = _mm256_add_epi16(
            sum, _mm256_add_epi16(round, _mm256_slli_epi16(_mm256_and_si256(pair, Set16(1)), kUpsampleShift - 1)));
        return _mm256_add_epi16(_mm256_srai_epi16(sum, kUpsampleShift), _mm256_srli_epi16(pair, 1));
      };
      odd = _mm256_packus_epi16(half(t.lo, s.lo), half(t.hi, s.hi));
    } else {
      // The centre tap on X(i) as 256 + kMpeg1CentreRest.
      const __m256i zero = _mm256_setzero_si256();
      const __m256i centreLo = _mm256_unpacklo_epi8(c[3], zero), centreHi = _mm256_unpackhi_epi8(c[3], zero);
      auto finish = [&](PairSums t) {
        const __m256i lo = _mm256_add_epi16(_mm256_srai_epi16(_mm256_add_epi16(t.lo, round), kUpsampleShift), centreLo);
        const __m256i hi = _mm256_add_epi16(_mm256_srai_epi16(_mm256_add_epi16(t.hi, round), kUpsampleShift), centreHi);
        return _mm256_packus_epi16(lo, hi);
      };
      even = finish(Add(Add(PairSum(c[0], c[1], TapPair(kM1Taps[0], kM1Taps[1])),
                            PairSum(c[2], c[3], TapPair(kM1Taps[2], kMpeg1CentreRest))),
                        PairSum(c[4], c[5], TapPair(kM1Taps[4], kM1Taps[5]))));
      odd = finish(Add(Add(PairSum(c[5], c[6], TapPair(kM1Taps[1], kM1Taps[0])),
                           PairSum(c[3], c[4], TapPair(kMpeg1CentreRest, kM1Taps[2]))),
                       PairSum(c[1], c[2], TapPair(kM1Taps[5], kM1Taps[4]))));
    }
    // Per lane: samples 0-7 (lo) and 8-15 (hi) of the lane, even and odd interleaved.
    const __m256i lo = _mm256_unpacklo_epi8(even, odd), hi = _mm256_unpackhi_epi8(even, odd);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 2 * i), _mm256_permute2x128_si256(lo, hi, 0x20));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 2 * i + 32), _mm256_permute2x128_si256(lo, hi, 0x31));
  });
}

// pshufb masks that gather output bytes 16k .. 16k + 15 of 16 BGR pixels from the blue (c = 0),
// green (1) and red (2) byte vectors; -128 (0x80) yields zero.
struct BgrMasks {
  int8_t m[3][3][16];
};
constexpr BgrMasks MakeBgrMasks() {
  BgrMasks masks{};
  for (int k = 0; k < 3; ++k)
    for (int c = 0; c < 3; ++c)
      for (int j = 0; j < 16; ++j) {
        const int o = 16 * k + j;
        masks.m[k][c][j] = static_cast<int8_t>(o % 3 == c ? o / 3 : -128);
      }
  return masks;
}
constexpr BgrMasks kBgrMasks = MakeBgrMasks();

// The 32-pixel kernel's interleave, the same for both 128-bit lanes. Output byte 16 k + j of 16
// pixels (k = 0, 1, 2) holds colour (k + j) mod 3, so for each j exactly one part k wants a given
// colour: rotate[c] gathers into byte j the colour-c byte that part wants, and each part then takes
// byte j from the rotated colour (k + j) mod 3 by two byte blends (select[r]: 0x80 where j mod 3 =
// r). The colour bytes arrive in Convert16's interleaved order: pixel p of a lane (0-15) is byte
// 8 (p / 8) + 2 (p mod 4) + (p mod 8) / 4.
struct alignas(32) RotateBgrMasks {
  int8_t rotate[3][32];
  int8_t select[3][32];
};
constexpr RotateBgrMasks MakeRotateBgrMasks() {
  RotateBgrMasks masks{};
  for (int c = 0; c < 3; ++c)
    for (int j = 0; j < 32; ++j) {
      const int lane = j % 16, k = ((c - lane) % 3 + 3) % 3;
      const int pixel = (16 * k + lane) / 3, group = pixel / 8, rest = pixel % 8;
      masks.rotate[c][j] = static_cast<int8_t>(8 * group + 2 * (rest % 4) + rest / 4);
      masks.select[c][j] = static_cast<int8_t>(lane % 3 == c ? -128 : 0);
    }
  return masks;
}
constexpr RotateBgrMasks kRotateBgrMasks = MakeRotateBgrMasks();

inline __m128i Gather(const uint8_t* mask) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(mask)); }

// The colour constants of one matrix, as Convert16 uses them.
struct BgrConstants {
  __m256i luma;                    // pmaddwd pair (Y, 2 Y + kLumaPairBias)
  __m256i cbuLow, crvLow, cgLow;   // pmaddwd pairs over (Cb - 128, Cr - 128)
  __m256i cbuHigh, crvHigh, cguHigh, cgvHigh;  // multiples of 65536
};

inline BgrConstants MakeBgrConstants(const YuvToRgbCoefficients& matrix) {
  const SplitMatrix m = SplitCoefficients(matrix);
  return {_mm256_set1_epi32(WordPair(kLumaPairY, kLumaPairTwiceY)), _mm256_set1_epi32(WordPair(m.cbu.low, 0)),
          _mm256_set1_epi32(WordPair(0, m.crv.low)), _mm256_set1_epi32(WordPair(m.cgu.low, m.cgv.low)),
          Set16(m.cbu.high), Set16(m.crv.high), Set16(m.cgu.high), Set16(m.cgv.high)};
}

// Every matrix of the table splits with the same multiples of 65536: blue 2 u, red 2 v, green
// -v. Rows with these multiples add them with adds instead of multiplies.
inline bool HasCommonHighParts(const YuvToRgbCoefficients& matrix) {
  const SplitMatrix m = SplitCoefficients(matrix);
  return m.cbu.high == 2 && m.crv.high == 2 && m.cgu.high == 0 && m.cgv.high == -1;
}

// Blue, green and red (not yet clipped) of 16 pixels held as 16-bit lanes: y = Y, u = Cb - 128,
// v = Cr - 128. The luma term (once, shared by the three colours) and the 16-bit rests of the chroma
// coefficients are summed in 32 bits by pmaddwd over the unpacked pixels 0-3 and 4-7 of each
// 128-bit lane; the chroma's multiples of 65536 are then added in 16 bits to the high halves.
// kInterleaved: the high halves are taken by a shift and a word blend (fewer shuffle-port
// operations than shifts and packs), so each lane's colours come out in the pixel order 0, 4, 1, 5,
// 2, 6, 3, 7, and u and v are blended into that order for the multiples; otherwise the high halves
// are shifted and packed back into pixel order.
template <bool kCommonHigh, bool kInterleaved>
inline void Convert16(__m256i y, __m256i u, __m256i v, const BgrConstants& k, __m256i& b, __m256i& g, __m256i& r) {
  auto high = [](__m256i a0, __m256i a1) {
    if (kInterleaved) return _mm256_blend_epi16(_mm256_srli_epi32(a0, 16), a1, 0xAA);
    return _mm256_packs_epi32(_mm256_srai_epi32(a0, 16), _mm256_srai_epi32(a1, 16));
  };
  const __m256i twiceY = _mm256_add_epi16(y, _mm256_add_epi16(y, Set16(kLumaPairBias)));
  const __m256i l0 = _mm256_madd_epi16(_mm256_unpacklo_epi16(y, twiceY), k.luma);
  const __m256i l1 = _mm256_madd_epi16(_mm256_unpackhi_epi16(y, twiceY), k.luma);
  const __m256i uv0 = _mm256_unpacklo_epi16(u, v), uv1 = _mm256_unpackhi_epi16(u, v);
  b = high(_mm256_add_epi32(l0, _mm256_madd_epi16(uv0, k.cbuLow)), _mm256_add_epi32(l1, _mm256_madd_epi16(uv1, k.cbuLow)));
  r = high(_mm256_add_epi32(l0, _mm256_madd_epi16(uv0, k.crvLow)), _mm256_add_epi32(l1, _mm256_madd_epi16(uv1, k.crvLow)));
  g = high(_mm256_add_epi32(l0, _mm256_madd_epi16(uv0, k.cgLow)), _mm256_add_epi32(l1, _mm256_madd_epi16(uv1, k.cgLow)));
  if (kInterleaved) {
    u = _mm256_blend_epi16(uv0, _mm256_slli_epi32(uv1, 16), 0xAA);
    v = _mm256_blend_epi16(_mm256_srli_epi32(uv0, 16), uv1, 0xAA);
  }
  if (kCommonHigh) {
    b = _mm256_add_epi16(b, _mm256_add_epi16(u, u));
    r = _mm256_add_epi16(r, _mm256_add_epi16(v, v));
    g = _mm256_sub_epi16(g, v);
  } else {
    b = _mm256_add_epi16(b, _mm256_mullo_epi16(u, k.cbuHigh));
    r = _mm256_add_epi16(r, _mm256_mullo_epi16(v, k.crvHigh));
    g = _mm256_add_epi16(g, _mm256_add_epi16(_mm256_mullo_epi16(u, k.cguHigh), _mm256_mullo_epi16(v, k.cgvHigh)));
  }
}

template <bool kCommonHigh>
void BgrRow16(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, uint8_t* out, int width,
              const BgrConstants& k) {
  const __m256i c128 = Set16(128);
  __m128i masks[3][3];
  for (int j = 0; j < 3; ++j)
    for (int c = 0; c < 3; ++c) masks[j][c] = Gather(reinterpret_cast<const uint8_t*>(kBgrMasks.m[j][c]));
  ForEachStep<kStep>(width, [&](int x) {
    __m256i b, g, r;
    Convert16<kCommonHigh, false>(Load16(y + x), _mm256_sub_epi16(Load16(cb + x), c128),
                                  _mm256_sub_epi16(Load16(cr + x), c128), k, b, g, r);
    const __m128i planes[3] = {Narrow(b), Narrow(g), Narrow(r)};
    for (int j = 0; j < 3; ++j) {
      const __m128i bytes = _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(planes[0], masks[j][0]),
                                                      _mm_shuffle_epi8(planes[1], masks[j][1])),
                                         _mm_shuffle_epi8(planes[2], masks[j][2]));
      Store(out + 3 * x + 16 * j, bytes);
    }
  });
}

// 32 pixels (96 bytes) from pixel x: the samples are widened as the low and high unpacked halves,
// which packus brings back together, so blue, green and red arrive as 32 bytes each, pixels 0-15 in
// the low lane and 16-31 in the high lane (in Convert16's interleaved order within a lane). The
// rotations and blends of kRotateBgrMasks then build the three 16-byte parts of each lane's pixels;
// three lane permutes put the 96 bytes in memory order. kAligned: out + 3 x is a multiple of 32.
template <bool kCommonHigh, bool kAligned>
inline void Bgr32(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, uint8_t* out, int x, const BgrConstants& k) {
  const __m256i zero = _mm256_setzero_si256(), c128 = Set16(128);
  const __m256i ys = Load32(y + x), us = Load32(cb + x), vs = Load32(cr + x);
  __m256i bLo, gLo, rLo, bHi, gHi, rHi;
  Convert16<kCommonHigh, true>(_mm256_unpacklo_epi8(ys, zero),
                               _mm256_sub_epi16(_mm256_unpacklo_epi8(us, zero), c128),
                               _mm256_sub_epi16(_mm256_unpacklo_epi8(vs, zero), c128), k, bLo, gLo, rLo);
  Convert16<kCommonHigh, true>(_mm256_unpackhi_epi8(ys, zero),
                               _mm256_sub_epi16(_mm256_unpackhi_epi8(us, zero), c128),
                               _mm256_sub_epi16(_mm256_unpackhi_epi8(vs, zero), c128), k, bHi, gHi, rHi);
  // Named vectors rather than arrays: GCC keeps small arrays of vectors on the stack.
  const __m256i blue = _mm256_packus_epi16(bLo, bHi), green = _mm256_packus_epi16(gLo, gHi);
  const __m256i red = _mm256_packus_epi16(rLo, rHi);
  auto load = [](const int8_t* mask) { return _mm256_load_si256(reinterpret_cast<const __m256i*>(mask)); };
  const __m256i x0 = _mm256_shuffle_epi8(blue, load(kRotateBgrMasks.rotate[0]));
  const __m256i x1 = _mm256_shuffle_epi8(green, load(kRotateBgrMasks.rotate[1]));
  const __m256i x2 = _mm256_shuffle_epi8(red, load(kRotateBgrMasks.rotate[2]));
  auto part = [&](int first, int second) {
    const __m256i a = _mm256_blendv_epi8(x0, x1, load(kRotateBgrMasks.select[first]));
    return _mm256_blendv_epi8(a, x2, load(kRotateBgrMasks.select[second]));
  };
  const __m256i part0 = part(1, 2), part1 = part(0, 1), part2 = part(2, 0);
  auto store = [](uint8_t* p, __m256i v) {
    if (kAligned) {
      _mm256_store_si256(reinterpret_cast<__m256i*>(p), v);
    } else {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
    }
  };
  uint8_t* const o = out + 3 * x;
  store(o, _mm256_permute2x128_si256(part0, part1, 0x20));
  store(o + 32, _mm256_permute2x128_si256(part2, part0, 0x30));
  store(o + 64, _mm256_permute2x128_si256(part1, part2, 0x31));
}

// Rows of 32 pixels and more: the steps between the first and the last are placed where their 96
// bytes start on a 32-byte boundary of the output, so that no store there splits a cache line (the
// bitmap's rows begin at any offset of a line). The first and the last step may overlap the others
// (their bytes agree).
template <bool kCommonHigh>
void BgrRow32(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, uint8_t* out, int width, const BgrConstants& k) {
  const int misalignment = static_cast<int>(reinterpret_cast<uintptr_t>(out) & 31);
  const int first = ((32 - misalignment) * 11) & 31;  // 3 * first + misalignment is a multiple of 32 (3 * 11 = 33)
  if (first != 0) Bgr32<kCommonHigh, false>(y, cb, cr, out, 0, k);
  int x = first;
  for (; x <= width - 2 * kStep; x += 2 * kStep) Bgr32<kCommonHigh, true>(y, cb, cr, out, x, k);
  if (x < width) Bgr32<kCommonHigh, false>(y, cb, cr, out, width - 2 * kStep, k);
}

void BgrRow(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, uint8_t* out, int width,
            const YuvToRgbCoefficients& matrix) {
  if (width < kStep) {
    BgrRowReference(y, cb, cr, out, width, matrix);
    return;
  }
  const BgrConstants k = MakeBgrConstants(matrix);
  const bool common = HasCommonHighParts(matrix);
  if (width < 2 * kStep) {
    if (common) {
      BgrRow16<true>(y, cb, cr, out, width, k);
    } else {
      BgrRow16<false>(y, cb, cr, out, width, k);
    }
    return;
  }
  if (common) {
    BgrRow32<true>(y, cb, cr, out, width, k);
  } else {
    BgrRow32<false>(y, cb, cr, out, width, k);
  }
}

}  // namespace

const OutputKernels avx2OutputKernels = {
    "avx2",
    {VerticalRow<kVerticalFrame>, VerticalRow<kVerticalFieldNear>, VerticalRow<kVerticalFieldFar>},
    VerticalFramePair,
    {HorizontalRow<false>, HorizontalRow<true>},
    BgrRow,
};

}  // namespace framelift
