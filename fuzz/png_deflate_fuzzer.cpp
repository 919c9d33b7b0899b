// libFuzzer target: the tool's PNG pieces on picture bytes of any content. The input's first two
// bytes choose a split; the rest is data. Traps when a deflate stream does not inflate (zlib) to
// exactly its data, when the runs-only deflate's ways differ from its reference or a stream passes
// its bound, or when a row filter's fast kernel differs from the plain one.
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "fast_deflate.h"
#include "match_deflate.h"
#include "png_filter.h"

namespace {

using framelift_cli::RunsPath;

constexpr size_t kWindowBytes = 32768;

// Raw inflate of `stream`, after `dictionary`; empty unless the stream is whole and, as `last`
// says, ends the deflate stream or leaves it open.
std::vector<uint8_t> Inflate(const std::vector<uint8_t>& stream, bool last, const uint8_t* dictionary,
                             size_t dictionaryLength, size_t expected) {
  std::vector<uint8_t> out(expected + 1);
  z_stream z{};
  if (inflateInit2(&z, -15) != Z_OK) __builtin_trap();
  if (dictionaryLength > 0 &&
      inflateSetDictionary(&z, dictionary, static_cast<uInt>(dictionaryLength)) != Z_OK)
    __builtin_trap();
  z.next_in = const_cast<Bytef*>(stream.data());
  z.avail_in = static_cast<uInt>(stream.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  const int status = inflate(&z, Z_SYNC_FLUSH);
  const bool whole = status == (last ? Z_STREAM_END : Z_OK) && z.avail_in == 0;
  out.resize(z.total_out);
  inflateEnd(&z);
  return whole ? out : std::vector<uint8_t>();
}

void CheckRuns(const uint8_t* data, size_t length, bool last) {
  const size_t bound = framelift_cli::DeflateRunsBound(length);
  std::vector<uint8_t> reference(bound), other(bound);
  reference.resize(framelift_cli::DeflateRunsWith(RunsPath::kReference, data, length, last, reference.data()));
  for (const RunsPath path : {RunsPath::kPortable, RunsPath::kSse2}) {
    other.assign(bound, 0);
    other.resize(framelift_cli::DeflateRunsWith(path, data, length, last, other.data()));
    if (!other.empty() && other != reference) __builtin_trap();
  }
  if (reference.empty() || reference.size() > bound) __builtin_trap();
  if (Inflate(reference, last, nullptr, 0, length) != std::vector<uint8_t>(data, data + length)) __builtin_trap();
}

void CheckMatches(const uint8_t* data, size_t history, size_t length, bool last) {
  const size_t bound = framelift_cli::DeflateMatchesBound(length);
  std::vector<uint8_t> stream(bound);
  stream.resize(framelift_cli::DeflateMatches(data + history, history, length, last, stream.data()));
  if (stream.empty() || stream.size() > bound) __builtin_trap();
  const size_t window = history < kWindowBytes ? history : kWindowBytes;
  if (Inflate(stream, last, data + history - window, window, length) !=
      std::vector<uint8_t>(data + history, data + history + length))
    __builtin_trap();
}

// The data as two rows of n bytes (the second half's row above is the first half).
void CheckFilters(const uint8_t* data, size_t length) {
  const framelift_cli::PngFilterKernels* reference =
      framelift_cli::PngFilterKernelsFor(framelift_cli::PngFilterPath::kReference);
  const framelift_cli::PngFilterKernels& best = framelift_cli::BestPngFilterKernels();
  const size_t n = length / 2;
  std::vector<uint8_t> a(n), b(n);
  for (int type = 1; type <= 4; ++type) {
    framelift_cli::FilterPngRow(*reference, type, data + n, data, n, a.data());
    framelift_cli::FilterPngRow(best, type, data + n, data, n, b.data());
    if (a != b) __builtin_trap();
    if (reference->sumOfMagnitudes(a.data(), n) != best.sumOfMagnitudes(b.data(), n)) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
  if (size < 2 || size > (size_t{1} << 20)) return 0;
  const uint16_t choice = static_cast<uint16_t>(input[0] | input[1] << 8);
  const uint8_t* data = input + 2;
  const size_t length = size - 2;
  const bool last = (choice & 1) != 0;
  const size_t history = length == 0 ? 0 : (choice >> 1) % (length + 1);
  CheckRuns(data, length, last);
  CheckMatches(data, history, length - history, last);
  CheckFilters(data, length);
  return 0;
}
