// The PNG row filters (ISO/IEC 15948 9.2) for pictures of three bytes a pixel: the plain C++ kernels
// are the reference, faster ones sit beside them, and one table of the tool's own, filled once per
// process by CPU feature, says which the encoder uses.
#pragma once

#include <cstddef>
#include <cstdint>

namespace framelift_cli {

constexpr size_t kPngPixelBytes = 3;  // R, G, B of 8 bits

// Filters the n bytes of `row` into out[0..n) (no filter type byte); `prior` is the row above, all
// zero for the first row. A byte left of the row counts as zero.
using PngFilterRow = void (*)(const uint8_t* row, const uint8_t* prior, size_t n, uint8_t* out);
// The filtered bytes as signed values summed by magnitude: the usual measure for choosing a filter
// per row (the smallest sum tends to deflate best).
using PngSumOfMagnitudes = size_t (*)(const uint8_t* filtered, size_t n);

struct PngFilterKernels {
  PngFilterRow sub;      // type 1
  PngFilterRow up;       // type 2
  PngFilterRow average;  // type 3
  PngFilterRow paeth;    // type 4
  PngSumOfMagnitudes sumOfMagnitudes;
};

// ISO/IEC 15948 9.4: of left (a), above (b) and upper left (c), the one nearest to a + b - c; ties
// go to a, then b.
inline int PngPaethPredictor(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = p > a ? p - a : a - p;
  const int pb = p > b ? p - b : b - p;
  const int pc = p > c ? p - c : c - p;
  if (pa <= pb && pa <= pc) return a;
  return pb <= pc ? b : c;
}

enum class PngFilterPath { kReference, kSse2 };

// The kernels of a path, or nullptr when this build or this CPU has no such path.
const PngFilterKernels* PngFilterKernelsFor(PngFilterPath path);
// The fastest kernels this CPU runs, chosen on first use (thread-safe).
const PngFilterKernels& BestPngFilterKernels();

// Filters a row as `type` (0 to 4) with `kernels`.
void FilterPngRow(const PngFilterKernels& kernels, int type, const uint8_t* row, const uint8_t* prior, size_t n,
                  uint8_t* out);

}  // namespace framelift_cli
