// Runs-only deflate (RFC 1951): each segment of the input is split into literals and runs (a
// match at distance 1, 3 to 258 bytes, of the byte before it), counted, and written as one block
// with Huffman codes built from those counts, or as a stored block when that is smaller.
#include "fast_deflate.h"

#include "deflate_codes.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

namespace framelift_cli {

namespace {

using namespace deflate;

constexpr size_t kSegmentBytes = 32768;  // input per block, within one stored block's length
constexpr int kMinRun = kMinMatch;
constexpr int kMaxRun = kMaxMatch;
constexpr int kTokens = 256 + kMaxRun - kMinRun + 1;  // a literal byte or 256 + run - kMinRun

// Eight bytes, the first in the lowest.
inline uint64_t Load64(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, sizeof v);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  v = __builtin_bswap64(v);
#endif
  return v;
}

// 0x80 in each byte of v that is zero, 0 in the others.
inline uint64_t ZeroBytes(uint64_t v) {
  constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
  return ~(((v & kLow7) + kLow7) | v) & ~kLow7;
}

// The segment data[at, at + length) as tokens, counted in tokenCount; returns their number. Runs
// may repeat the byte before the segment.
size_t Tokenize(const uint8_t* data, size_t at, size_t length, uint16_t* const tokens, uint32_t* tokenCount) {
  uint16_t* token = tokens;
  const uint8_t* p = data + at;
  const uint8_t* const end = p + length;
  if (at == 0 && p < end) {
    ++tokenCount[*p];
    *token++ = *p++;
  }
  // Eight bytes at a time while they last: a run starts where a byte and the three after it are
  // equal, and the bytes before that are literals.
  while (end - p >= 8) {
    const uint64_t same = ZeroBytes(Load64(p - 1) ^ Load64(p));  // byte k: p[k - 1] == p[k]
    const uint64_t starts = same & (same >> 8) & (same >> 16);  // byte k: a run starts at p + k
    const int literals = starts == 0 ? 6 : __builtin_ctzll(starts) / 8;
    for (int k = 0; k < literals; ++k) {
      ++tokenCount[p[k]];
      token[k] = p[k];
    }
    token += literals;
    p += literals;
    if (starts == 0) continue;
    const uint8_t previous = p[-1];
    const uint8_t* q = p + 3;
    const uint8_t* const limit = end - p > kMaxRun ? p + kMaxRun : end;
    while (q < limit && *q == previous) ++q;
    const uint16_t t = static_cast<uint16_t>(256 + (q - p) - kMinRun);
    ++tokenCount[t];
    *token++ = t;
    p = q;
  }
  while (p < end) {
    const uint8_t previous = p[-1];
    if (*p == previous) {
      const uint8_t* q = p + 1;
      const uint8_t* const limit = end - p > kMaxRun ? p + kMaxRun : end;
      while (q < limit && *q == previous) ++q;
      const int run = static_cast<int>(q - p);
      if (run >= kMinRun) {
        const uint16_t t = static_cast<uint16_t>(256 + run - kMinRun);
        ++tokenCount[t];
        *token++ = t;
        p = q;
        continue;
      }
    }
    ++tokenCount[*p];
    *token++ = *p++;
  }
  return static_cast<size_t>(token - tokens);
}

// One segment as a block; `at` is its offset in data, whose earlier bytes runs may repeat.
void PutSegment(BitWriter& bits, const uint8_t* data, size_t at, size_t length, bool final,
                uint16_t* const tokens) {
  uint32_t tokenCount[kTokens] = {};
  const size_t tokenTotal = Tokenize(data, at, length, tokens, tokenCount);
  uint32_t counts[kLiteralSymbols] = {};
  uint64_t extraBits = 0, matches = 0;
  for (int b = 0; b < 256; ++b) counts[b] = tokenCount[b];
  counts[kEndOfBlock] = 1;
  LengthCode runCode[kMaxRun + 1] = {};
  for (int run = kMinRun; run <= kMaxRun; ++run) {
    runCode[run] = CodeOfLength(run);
    const uint32_t c = tokenCount[256 + run - kMinRun];
    counts[runCode[run].symbol] += c;
    extraBits += uint64_t{c} * runCode[run].extraBits;
    matches += c;
  }
  uint8_t lengths[kLiteralSymbols];
  BuildLengths(counts, kLiteralSymbols, kMaxCodeBits, lengths);
  int literalCodes = kLiteralSymbols;
  while (lengths[literalCodes - 1] == 0) --literalCodes;
  literalCodes = std::max(literalCodes, 257);
  // Two distance codes of one bit each, a complete code; only distance 1 (code 0) is used.
  const uint8_t distanceLengths[2] = {1, 1};
  const DynamicHeader header(lengths, literalCodes, distanceLengths, 2);
  uint64_t dynamicBits = header.Bits() + extraBits + matches;
  for (int s = 0; s < kLiteralSymbols; ++s) dynamicBits += uint64_t{counts[s]} * lengths[s];
  const uint64_t storedBits = 3 + 7 + 32 + 8 * uint64_t{length};
  if (storedBits <= dynamicBits) {
    PutStored(bits, data + at, length, final);
    return;
  }
  header.Put(bits, final);
  uint16_t code[kLiteralSymbols] = {};
  BuildCodes(lengths, literalCodes, code);
  // Every token's bits at once: a literal's code, or a length code, its extra bits and the
  // distance code 0 (one zero bit), at most 15 + 5 + 1 bits.
  uint32_t tokenBits[kTokens];
  uint8_t tokenLength[kTokens];
  for (int b = 0; b < 256; ++b) tokenBits[b] = code[b], tokenLength[b] = lengths[b];
  for (int run = kMinRun; run <= kMaxRun; ++run) {
    const LengthCode& rc = runCode[run];
    const int t = 256 + run - kMinRun;
    tokenBits[t] = code[rc.symbol] | uint32_t{rc.extra} << lengths[rc.symbol];
    tokenLength[t] = static_cast<uint8_t>(lengths[rc.symbol] + rc.extraBits + 1);
  }
  bits.PutTokens(tokens, tokenTotal, tokenBits, tokenLength);
  bits.Put(code[kEndOfBlock], lengths[kEndOfBlock]);
}

}  // namespace

size_t DeflateRunsBound(size_t length) { return length + 6 * (length / kSegmentBytes + 1) + 16; }

size_t DeflateRuns(const uint8_t* data, size_t length, bool last, uint8_t* out) {
  BitWriter bits(out);
  const std::unique_ptr<uint16_t[]> tokens(new (std::nothrow) uint16_t[std::min(length, kSegmentBytes)]);
  if (tokens == nullptr) return 0;
  if (length == 0 && last) PutStored(bits, data, 0, true);
  for (size_t at = 0; at < length; at += kSegmentBytes) {
    const size_t n = std::min(kSegmentBytes, length - at);
    PutSegment(bits, data, at, n, last && at + n == length, tokens.get());
  }
  if (!last) PutStored(bits, data, 0, false);
  bits.AlignToByte();
  return bits.Written();
}

}  // namespace framelift_cli
