// The PNG row filters (ISO/IEC 15948 9.2) with SSE2, 16 bytes at a time. On the encoding side every
// input of a filter is an unfiltered byte, so the bytes of a row are independent of each other;
// the first pixel and the tail shorter than 16 bytes go through the same formulas one byte at a time.
#include "png_filter_sse2.h"

#if FRAMELIFT_SIMD
#include <emmintrin.h>

namespace framelift_cli {

namespace {

constexpr size_t kBpp = kPngPixelBytes;
constexpr size_t kLanes = 16;

inline __m128i Load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void Store(uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

void SubSse2(const uint8_t* row, const uint8_t*, size_t n, uint8_t* out) {
  size_t i = 0;
  for (; i < kBpp && i < n; ++i) out[i] = row[i];
  for (; i + kLanes <= n; i += kLanes) Store(out + i, _mm_sub_epi8(Load(row + i), Load(row + i - kBpp)));
  for (; i < n; ++i) out[i] = static_cast<uint8_t>(row[i] - row[i - kBpp]);
}

void UpSse2(const uint8_t* row, const uint8_t* prior, size_t n, uint8_t* out) {
  size_t i = 0;
  for (; i + kLanes <= n; i += kLanes) Store(out + i, _mm_sub_epi8(Load(row + i), Load(prior + i)));
  for (; i < n; ++i) out[i] = static_cast<uint8_t>(row[i] - prior[i]);
}

void AverageSse2(const uint8_t* row, const uint8_t* prior, size_t n, uint8_t* out) {
  size_t i = 0;
  for (; i < kBpp && i < n; ++i) out[i] = static_cast<uint8_t>(row[i] - (prior[i] >> 1));
  const __m128i one = _mm_set1_epi8(1);
  for (; i + kLanes <= n; i += kLanes) {
    const __m128i a = Load(row + i - kBpp);
    const __m128i b = Load(prior + i);
    // _mm_avg_epu8 rounds up; (a + b) >> 1 is that less the odd bit of a + b.
    const __m128i floorAverage = _mm_sub_epi8(_mm_avg_epu8(a, b), _mm_and_si128(_mm_xor_si128(a, b), one));
    Store(out + i, _mm_sub_epi8(Load(row + i), floorAverage));
  }
  for (; i < n; ++i) out[i] = static_cast<uint8_t>(row[i] - ((row[i - kBpp] + prior[i]) >> 1));
}

inline __m128i Abs16(__m128i v) { return _mm_max_epi16(v, _mm_sub_epi16(_mm_setzero_si128(), v)); }

// The Paeth predictor of eight pixels' bytes in 16-bit lanes: with p = a + b - c, the distances are
// |p - a| = |b - c|, |p - b| = |a - c| and |p - c| = |(b - c) + (a - c)|.
inline __m128i Paeth16(__m128i a, __m128i b, __m128i c) {
  const __m128i bc = _mm_sub_epi16(b, c);
  const __m128i ac = _mm_sub_epi16(a, c);
  const __m128i pa = Abs16(bc);
  const __m128i pb = Abs16(ac);
  const __m128i pc = Abs16(_mm_add_epi16(bc, ac));
  const __m128i notA = _mm_or_si128(_mm_cmpgt_epi16(pa, pb), _mm_cmpgt_epi16(pa, pc));
  const __m128i notB = _mm_cmpgt_epi16(pb, pc);
  const __m128i bOrC = _mm_or_si128(_mm_and_si128(notB, c), _mm_andnot_si128(notB, b));
  return _mm_or_si128(_mm_and_si128(notA, bOrC), _mm_andnot_si128(notA, a));
}

void PaethSse2(const uint8_t* row, const uint8_t* prior, size_t n, uint8_t* out) {
  size_t i = 0;
  // Left and upper left are zero: the predictor is the byte above.
  for (; i < kBpp && i < n; ++i) out[i] = static_cast<uint8_t>(row[i] - prior[i]);
  const __m128i zero = _mm_setzero_si128();
  for (; i + kLanes <= n; i += kLanes) {
    const __m128i a = Load(row + i - kBpp);
    const __m128i b = Load(prior + i);
    const __m128i c = Load(prior + i - kBpp);
    const __m128i low = Paeth16(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero), _mm_unpacklo_epi8(c, zero));
    const __m128i high = Paeth16(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero), _mm_unpackhi_epi8(c, zero));
    Store(out + i, _mm_sub_epi8(Load(row + i), _mm_packus_epi16(low, high)));
  }
  for (; i < n; ++i)
    out[i] = static_cast<uint8_t>(row[i] - PngPaethPredictor(row[i - kBpp], prior[i], prior[i - kBpp]));
}

size_t SumOfMagnitudesSse2(const uint8_t* f, size_t n) {
  size_t i = 0;
  const __m128i zero = _mm_setzero_si128();
  __m128i sums = zero;  // two 64-bit sums
  for (; i + kLanes <= n; i += kLanes) {
    const __m128i v = Load(f + i);
    // min(v, 256 - v) is the magnitude of v as a signed byte (128 for -128).
    sums = _mm_add_epi64(sums, _mm_sad_epu8(_mm_min_epu8(v, _mm_sub_epi8(zero, v)), zero));
  }
  alignas(16) uint64_t lanes[2];
  _mm_store_si128(reinterpret_cast<__m128i*>(lanes), sums);
  size_t sum = static_cast<size_t>(lanes[0] + lanes[1]);
  for (; i < n; ++i) sum += f[i] < 128 ? f[i] : 256 - f[i];
  return sum;
}

}  // namespace

void FillPngFilterKernelsSse2(PngFilterKernels& kernels) {
  kernels.sub = SubSse2;
  kernels.up = UpSse2;
  kernels.average = AverageSse2;
  kernels.paeth = PaethSse2;
  kernels.sumOfMagnitudes = SumOfMagnitudesSse2;
}

}  // namespace framelift_cli

#endif
