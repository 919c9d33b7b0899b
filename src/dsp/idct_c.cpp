// The reference integer 8x8 inverse DCT (Chen-Wang factorisation, ISO/IEC 13818-2 Annex A): the
// definition that the SIMD kernels of src/dsp/x86 reproduce bit for bit. Row passes store 16-bit
// results; column passes scale to the sample range and clip through idctClip to -256..255.
#include "dsp/idct_dsp.h"

#include <cstring>

#include "dsp/idct_weights.h"

namespace framelift {

namespace {

// (181 * s + 128) >> 8 in 64 bits: for extreme coefficients the product exceeds 32 bits, while every
// other intermediate stays within +-2^29 for any 16-bit input, so every result equals the 32-bit
// computation wherever that one does not overflow. (Multiplications stand in for left shifts of
// negative values.)
inline int32_t ScaleBySqrtHalf(int32_t s) { return static_cast<int32_t>((int64_t{kIdctSqrtHalf} * s + 128) >> 8); }

// idctClip[v] for any v: indices outside -512..511 give the table's end values.
inline int16_t ClipSample(const int16_t* clip, int32_t v) {
  if (static_cast<uint32_t>(v + 512) < 1024u) return clip[v];
  return static_cast<int16_t>(v < 0 ? -256 : 255);
}

// A row result as a 16-bit value. Results beyond 16 bits (only from extreme coefficients) are
// saturated rather than wrapped, which would flip their sign.
inline int16_t Store16(int32_t v) {
  if (v > 32767) return 32767;
  if (v < -32768) return -32768;
  return static_cast<int16_t>(v);
}

}  // namespace

void InverseDctC(int16_t* block, const int16_t* idctClip) {
  // A block with only its DC coefficient (common in flat areas) comes out flat: the row pass
  // gives Store16(8 * DC) across row 0 and zeros below, and every column then takes its
  // shortcut. The same value is formed here directly.
  uint64_t ac = static_cast<uint16_t>(block[1]) | uint64_t{static_cast<uint16_t>(block[2])} << 16 |
                uint64_t{static_cast<uint16_t>(block[3])} << 32;
  for (int k = 4; k < 64; k += 4) {
    uint64_t group;
    std::memcpy(&group, block + k, sizeof group);
    ac |= group;
  }
  if (ac == 0) {
    const int16_t value = ClipSample(idctClip, (Store16(block[0] * 8) + 32) >> 6);
    for (int k = 0; k < 64; ++k) block[k] = value;
    return;
  }
  for (int r = 0; r < 8; ++r) IdctRowC(block + 8 * r);
  for (int c = 0; c < 8; ++c) IdctColumnC(block + c, idctClip);
}

void IdctRowC(int16_t* row) {
  int32_t x1 = row[4], x2 = row[6], x3 = row[2], x4 = row[1];
  int32_t x5 = row[7], x6 = row[5], x7 = row[3];
  if ((x1 | x2 | x3 | x4 | x5 | x6 | x7) == 0) {
    const int16_t dc = Store16(row[0] * 8);
    for (int k = 0; k < 8; ++k) row[k] = dc;
    return;
  }
  int32_t x0 = row[0] * kIdctRowDcScale + kIdctRowBias;
  x1 *= kIdctRowDcScale;

  // First stage.
  int32_t x8 = kIdctW7 * (x4 + x5);
  x4 = x8 + (kIdctW1 - kIdctW7) * x4;
  x5 = x8 - (kIdctW1 + kIdctW7) * x5;
  x8 = kIdctW3 * (x6 + x7);
  x6 = x8 - (kIdctW3 - kIdctW5) * x6;
  x7 = x8 - (kIdctW3 + kIdctW5) * x7;

  // Second stage.
  x8 = x0 + x1;
  x0 -= x1;
  x1 = kIdctW6 * (x3 + x2);
  x2 = x1 - (kIdctW2 + kIdctW6) * x2;
  x3 = x1 + (kIdctW2 - kIdctW6) * x3;
  x1 = x4 + x6;
  x4 -= x6;
  x6 = x5 + x7;
  x5 -= x7;

  // Third stage.
  x7 = x8 + x3;
  x8 -= x3;
  x3 = x0 + x2;
  x0 -= x2;
  x2 = ScaleBySqrtHalf(x4 + x5);
  x4 = ScaleBySqrtHalf(x4 - x5);

  // Fourth stage.
  row[0] = Store16((x7 + x1) >> kIdctRowShift);
  row[1] = Store16((x3 + x2) >> kIdctRowShift);
  row[2] = Store16((x0 + x4) >> kIdctRowShift);
  row[3] = Store16((x8 + x6) >> kIdctRowShift);
  row[4] = Store16((x8 - x6) >> kIdctRowShift);
  row[5] = Store16((x0 - x4) >> kIdctRowShift);
  row[6] = Store16((x3 - x2) >> kIdctRowShift);
  row[7] = Store16((x7 - x1) >> kIdctRowShift);
}

void IdctColumnC(int16_t* column, const int16_t* idctClip) {
  int16_t* const c = column;
  const int16_t* const clip = idctClip;
  int32_t x1 = c[8 * 4], x2 = c[8 * 6], x3 = c[8 * 2], x4 = c[8 * 1];
  int32_t x5 = c[8 * 7], x6 = c[8 * 5], x7 = c[8 * 3];
  if ((x1 | x2 | x3 | x4 | x5 | x6 | x7) == 0) {
    // (c[0] + 32) >> 6 reaches 512 for c[0] >= 32736, one past the table.
    const int16_t dc = ClipSample(clip, (c[0] + 32) >> 6);
    for (int k = 0; k < 8; ++k) c[8 * k] = dc;
    return;
  }
  int32_t x0 = c[0] * kIdctColumnDcScale + kIdctColumnBias;
  x1 *= kIdctColumnDcScale;

  // First stage: a bias of 4 and a shift by 3 in each rotation.
  int32_t x8 = kIdctW7 * (x4 + x5) + 4;
  x4 = (x8 + (kIdctW1 - kIdctW7) * x4) >> 3;
  x5 = (x8 - (kIdctW1 + kIdctW7) * x5) >> 3;
  x8 = kIdctW3 * (x6 + x7) + 4;
  x6 = (x8 - (kIdctW3 - kIdctW5) * x6) >> 3;
  x7 = (x8 - (kIdctW3 + kIdctW5) * x7) >> 3;

  // Second stage.
  x8 = x0 + x1;
  x0 -= x1;
  x1 = kIdctW6 * (x3 + x2) + 4;
  x2 = (x1 - (kIdctW2 + kIdctW6) * x2) >> 3;
  x3 = (x1 + (kIdctW2 - kIdctW6) * x3) >> 3;
  x1 = x4 + x6;
  x4 -= x6;
  x6 = x5 + x7;
  x5 -= x7;

  // Third stage.
  x7 = x8 + x3;
  x8 -= x3;
  x3 = x0 + x2;
  x0 -= x2;
  x2 = ScaleBySqrtHalf(x4 + x5);
  x4 = ScaleBySqrtHalf(x4 - x5);

  // Fourth stage.
  c[8 * 0] = ClipSample(clip, (x7 + x1) >> kIdctColumnShift);
  c[8 * 1] = ClipSample(clip, (x3 + x2) >> kIdctColumnShift);
  c[8 * 2] = ClipSample(clip, (x0 + x4) >> kIdctColumnShift);
  c[8 * 3] = ClipSample(clip, (x8 + x6) >> kIdctColumnShift);
  c[8 * 4] = ClipSample(clip, (x8 - x6) >> kIdctColumnShift);
  c[8 * 5] = ClipSample(clip, (x0 - x4) >> kIdctColumnShift);
  c[8 * 6] = ClipSample(clip, (x3 - x2) >> kIdctColumnShift);
  c[8 * 7] = ClipSample(clip, (x7 - x1) >> kIdctColumnShift);
}

}  // namespace framelift
