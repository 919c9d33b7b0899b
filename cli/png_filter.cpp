// The reference PNG row filters (ISO/IEC 15948 9.2) and the choice of the kernels in use.
#include "png_filter.h"

#include <cstring>

#include "png_filter_sse2.h"

namespace framelift_cli {

namespace {

constexpr size_t kBpp = kPngPixelBytes;

// The difference is kept modulo 256: 5 after a left byte of 10 gives 251, and a decoder adding 10
// gets 5 back. `out` must not be `row`, since later bytes still need the unfiltered ones.
void SubC(const uint8_t* row, const uint8_t*, size_t n, uint8_t* out) {
  for (size_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(row[i] - (i >= kBpp ? row[i - kBpp] : 0));
}

void UpC(const uint8_t* row, const uint8_t* prior, size_t n, uint8_t* out) {
  for (size_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(row[i] - prior[i]);
}

void AverageC(const uint8_t* row, const uint8_t* prior, size_t n, uint8_t* out) {
  for (size_t i = 0; i < n; ++i) {
    const int left = i >= kBpp ? row[i - kBpp] : 0;
    // The sum is taken as int and must not wrap at 8 bits: 255 and 254 average to 254.
    out[i] = static_cast<uint8_t>(row[i] - ((left + prior[i]) >> 1));
  }
}

void PaethC(const uint8_t* row, const uint8_t* prior, size_t n, uint8_t* out) {
  for (size_t i = 0; i < n; ++i) {
    const int left = i >= kBpp ? row[i - kBpp] : 0;
    const int upperLeft = i >= kBpp ? prior[i - kBpp] : 0;
    // With left 10, above 20 and upper left 15 the predictor is 15, so a byte of 18 becomes 3.
    out[i] = static_cast<uint8_t>(row[i] - PngPaethPredictor(left, prior[i], upperLeft));
  }
}

size_t SumOfMagnitudesC(const uint8_t* f, size_t n) {
  size_t sum = 0;
  // 251 stands for -5 and adds 5; 128 adds 128.
  for (size_t i = 0; i < n; ++i) sum += f[i] < 128 ? f[i] : 256 - f[i];
  return sum;
}

// The entries are matched by position, so they must follow the order of the struct's fields.
constexpr PngFilterKernels kReference{SubC, UpC, AverageC, PaethC, SumOfMagnitudesC};

#if FRAMELIFT_SIMD
// The SSE2 kernels are compiled with SSE2 enabled (cli/CMakeLists.txt), so they run only where the
// CPU says it has it.
bool CpuRunsSse2() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("sse2");
}

const PngFilterKernels* Sse2Kernels() {
  static const PngFilterKernels kernels = [] {
    // Starting from the reference table leaves each entry usable, even one the fill does not
    // replace.
    PngFilterKernels k = kReference;
    FillPngFilterKernelsSse2(k);
    return k;
  }();
  static const bool runs = CpuRunsSse2();
  // The table is filled on any CPU but handed out only where its kernels can run.
  return runs ? &kernels : nullptr;
}
#endif

}  // namespace

const PngFilterKernels* PngFilterKernelsFor(PngFilterPath path) {
  switch (path) {
    case PngFilterPath::kReference:
      return &kReference;
    case PngFilterPath::kSse2:
#if FRAMELIFT_SIMD
      return Sse2Kernels();
#else
      return nullptr;
#endif
  }
  return nullptr;
}

const PngFilterKernels& BestPngFilterKernels() {
  static const PngFilterKernels* const best = [] {
    const PngFilterKernels* sse2 = PngFilterKernelsFor(PngFilterPath::kSse2);
    return sse2 != nullptr ? sse2 : &kReference;
  }();
  return *best;
}

void FilterPngRow(const PngFilterKernels& kernels, int type, const uint8_t* row, const uint8_t* prior, size_t n,
                  uint8_t* out) {
  switch (type) {
    // Type 0 is a plain copy and has no kernel, so the table has entries for types 1 to 4 only.
    case 0: std::memcpy(out, row, n); break;
    case 1: kernels.sub(row, prior, n, out); break;
    case 2: kernels.up(row, prior, n, out); break;
    case 3: kernels.average(row, prior, n, out); break;
    default: kernels.paeth(row, prior, n, out); break;
  }
}

}  // namespace framelift_cli
