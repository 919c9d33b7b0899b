// Runs-only deflate (RFC 1951): each segment of the input is split into literals and runs (a
// match at distance 1, 3 to 258 bytes, of the byte before it), counted, and written as one block
// with Huffman codes built from those counts, or as a stored block when that is smaller.
#include "fast_deflate.h"

#include "deflate_codes.h"

#include <algorithm>
#include <memory>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace framelift_cli {

namespace {

using namespace deflate;

constexpr size_t kSegmentBytes = 32768;  // input per block, within one stored block's length
constexpr int kMinRun = kMinMatch;
constexpr int kMaxRun = kMaxMatch;
constexpr int kTokens = 256 + kMaxRun - kMinRun + 1;  // a literal byte or 256 + run - kMinRun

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

// The length codes of runs kMinRun..kMaxRun, made once.
const LengthCode* RunCodes() {
  static const struct Table {
    LengthCode code[kMaxRun + 1] = {};
    Table() {
      for (int run = kMinRun; run <= kMaxRun; ++run) code[run] = CodeOfLength(run);
    }
  } table;
  return table.code;
}

// One segment as a block from its tokens' counts; `at` is its offset in data. A dynamic block's
// tokens are written by putTokens(bits, tokenBits, tokenLength), which gets every token's bits: a
// literal's code, or a length code, its extra bits and the distance code 0 (one zero bit), at
// most 15 + 5 + 1 bits.
template <typename PutTokensOf>
void PutBlock(BitWriter& bits, const uint8_t* data, size_t at, size_t length, bool final, const uint32_t* tokenCount,
              const PutTokensOf& putTokens) {
  const LengthCode* const runCode = RunCodes();
  uint32_t counts[kLiteralSymbols] = {};
  uint64_t extraBits = 0, matches = 0;
  for (int b = 0; b < 256; ++b) counts[b] = tokenCount[b];
  counts[kEndOfBlock] = 1;
  for (int run = kMinRun; run <= kMaxRun; ++run) {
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
  uint32_t tokenBits[kTokens];
  uint8_t tokenLength[kTokens];
  for (int b = 0; b < 256; ++b) tokenBits[b] = code[b], tokenLength[b] = lengths[b];
  for (int run = kMinRun; run <= kMaxRun; ++run) {
    const LengthCode& rc = runCode[run];
    const int t = 256 + run - kMinRun;
    tokenBits[t] = code[rc.symbol] | uint32_t{rc.extra} << lengths[rc.symbol];
    tokenLength[t] = static_cast<uint8_t>(lengths[rc.symbol] + rc.extraBits + 1);
  }
  putTokens(bits, tokenBits, tokenLength);
  bits.Put(code[kEndOfBlock], lengths[kEndOfBlock]);
}

// The reference: one token per literal or run from Tokenize.
void PutSegmentReference(BitWriter& bits, const uint8_t* data, size_t at, size_t length, bool final,
                         uint16_t* const tokens) {
  uint32_t tokenCount[kTokens] = {};
  const size_t tokenTotal = Tokenize(data, at, length, tokens, tokenCount);
  PutBlock(bits, data, at, length, final, tokenCount, [&](BitWriter& b, const uint32_t* tokenBits, const uint8_t* tokenLength) {
    b.PutTokens(tokens, tokenTotal, tokenBits, tokenLength);
  });
}

// Bit k: p[k - 1] == p[k], for k in [0, 64).
inline uint64_t SameWordPortable(const uint8_t* p) {
  uint64_t word = 0;
  for (int k = 0; k < 64; k += 8) {
    const uint64_t equal = ZeroBytes(Load64(p + k - 1) ^ Load64(p + k)) >> 7;  // 1 in each equal byte
    word |= (equal * 0x0102040810204080ull) >> 56 << k;  // byte j's bit to bit j of the top byte
  }
  return word;
}

#if defined(__SSE2__)
inline uint64_t SameWordSse2(const uint8_t* p) {
  uint64_t word = 0;
  for (int k = 0; k < 64; k += 16) {
    const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k - 1));
    const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k));
    word |= uint64_t{static_cast<uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(before, here)))} << k;
  }
  return word;
}
#endif

// Bit i of same[i / 64]: the segment's byte i equals the one before it (never for data's first
// byte), for i in [0, length); the bits after them zero, and a zero word after the last.
template <uint64_t (*SameWord)(const uint8_t*)>
void FindEqualNeighbours(const uint8_t* data, size_t at, size_t length, uint64_t* same) {
  const uint8_t* const segment = data + at;
  const size_t words = (length + 63) / 64;
  for (size_t w = 0; w < words; ++w) {
    const size_t i = 64 * w;
    if (at + i >= 1 && i + 64 <= length) {
      same[w] = SameWord(segment + i);
      continue;
    }
    uint64_t word = 0;
    for (size_t k = 0; k < 64 && i + k < length; ++k)
      if (at + i + k > 0 && segment[i + k - 1] == segment[i + k]) word |= uint64_t{1} << k;
    same[w] = word;
  }
  same[words] = 0;
}

// Every byte of p[0, length) counted in tokenCount[0..255], in four tables so that repeated
// bytes do not wait on each other's counts.
void CountBytes(const uint8_t* p, size_t length, uint32_t* tokenCount) {
  uint32_t part[4][256] = {};
  size_t i = 0;
  for (; i + 4 <= length; i += 4) {
    ++part[0][p[i]];
    ++part[1][p[i + 1]];
    ++part[2][p[i + 2]];
    ++part[3][p[i + 3]];
  }
  for (; i < length; ++i) ++part[0][p[i]];
  for (int b = 0; b < 256; ++b) tokenCount[b] = part[0][b] + part[1][b] + part[2][b] + part[3][b];
}

// The runs Tokenize finds in the segment of `length` bytes, from its bitmap of equal neighbours:
// start | run << 16 each. Counted in tokenCount, their bytes taken off the literals' counts.
// Returns their number.
size_t FindRuns(const uint8_t* segment, size_t length, const uint64_t* same, uint32_t* runs, uint32_t* tokenCount) {
  const size_t words = (length + 63) / 64;
  size_t made = 0, next = 0;  // next: the first byte not yet taken
  for (size_t w = 0; w < words; ++w) {
    if (next >= 64 * (w + 1)) continue;
    // Bit k: a run starts at 64 w + k, where that byte and the two after it equal the ones before.
    const uint64_t s = same[w], after = same[w + 1];
    uint64_t starts = s & (s >> 1 | after << 63) & (s >> 2 | after << 62);
    if (next > 64 * w) starts &= ~uint64_t{0} << (next - 64 * w);
    while (starts != 0) {
      const int k = __builtin_ctzll(starts);
      const size_t start = 64 * w + static_cast<size_t>(k);
      size_t e = w;  // the word of the run's end: the first byte unequal to the one before it
      uint64_t unequal = ~s & ~uint64_t{0} << k;
      while (unequal == 0) unequal = ~same[++e];
      const size_t run = std::min(64 * e + static_cast<size_t>(__builtin_ctzll(unequal)) - start, size_t{kMaxRun});
      runs[made++] = static_cast<uint32_t>(start | run << 16);
      ++tokenCount[256 + run - kMinRun];
      tokenCount[segment[start]] -= static_cast<uint32_t>(run);
      next = start + run;
      if (next >= 64 * (w + 1)) break;
      starts &= ~uint64_t{0} << (next - 64 * w);
    }
  }
  return made;
}

// The token's bits.
struct TokenBits {
  const uint32_t* bits;
  const uint8_t* length;
  void Put(BitWriter::Wide& wide, size_t token) const { BitWriter::PutWide(wide, bits[token], length[token]); }
  // The token's bits where `keep` is all ones, none where it is zero.
  void PutIf(BitWriter::Wide& wide, size_t token, uint32_t keep) const {
    BitWriter::PutWide(wide, bits[token] & keep, length[token] & static_cast<int>(keep));
  }
};

// The literals p[0, count), three to a flush (at most 7 + 3 * 15 bits); the last one or two are
// left unflushed (30 bits).
inline const uint8_t* PutLiteralsInThrees(BitWriter::Wide& wide, const uint8_t* p, size_t& count, const TokenBits& token) {
  for (; count >= 3; count -= 3, p += 3) {
    token.Put(wide, p[0]);
    token.Put(wide, p[1]);
    token.Put(wide, p[2]);
    BitWriter::FlushWide(wide);
  }
  return p;
}

// The segment's literals and runs, the literals read from the segment itself.
void PutRunsAndLiterals(BitWriter& bits, const uint8_t* segment, size_t length, const uint32_t* runs, size_t runCount,
                        const uint32_t* tokenBits, const uint8_t* tokenLength) {
  const TokenBits token{tokenBits, tokenLength};
  BitWriter::Wide wide = bits.Take();
  size_t next = 0;
  for (size_t r = 0; r < runCount; ++r) {
    const size_t start = runs[r] & 0xFFFF, run = runs[r] >> 16;
    size_t count = start - next;
    const uint8_t* p = PutLiteralsInThrees(wide, segment + next, count, token);
    // The last zero to two literals without a branch (the run's bytes follow them, so both
    // bytes can be read), the run, at most 7 + 30 + 21 bits.
    token.PutIf(wide, p[0], 0u - static_cast<uint32_t>(count >= 1));
    token.PutIf(wide, p[1], 0u - static_cast<uint32_t>(count >= 2));
    token.Put(wide, 256 + run - kMinRun);
    BitWriter::FlushWide(wide);
    next = start + run;
  }
  size_t count = length - next;
  const uint8_t* p = PutLiteralsInThrees(wide, segment + next, count, token);
  for (; count > 0; --count) token.Put(wide, *p++);
  BitWriter::FlushWide(wide);
  bits.Restore(wide);
}

// The bitmap way: its scratch, the runs of a segment and the bitmap they are found in.
struct RunsScratch {
  uint32_t runs[kSegmentBytes / kMinRun + 1];
  uint64_t same[kSegmentBytes / 64 + 2];
};

template <uint64_t (*SameWord)(const uint8_t*)>
void PutSegmentRuns(BitWriter& bits, const uint8_t* data, size_t at, size_t length, bool final, RunsScratch& scratch) {
  uint32_t tokenCount[kTokens] = {};
  CountBytes(data + at, length, tokenCount);
  FindEqualNeighbours<SameWord>(data, at, length, scratch.same);
  const size_t runCount = FindRuns(data + at, length, scratch.same, scratch.runs, tokenCount);
  PutBlock(bits, data, at, length, final, tokenCount, [&](BitWriter& b, const uint32_t* tokenBits, const uint8_t* tokenLength) {
    PutRunsAndLiterals(b, data + at, length, scratch.runs, runCount, tokenBits, tokenLength);
  });
}

// Every segment through putSegment(bits, at, n, final), then the sync flush unless last.
template <typename PutSegmentOf>
size_t PutSegments(const uint8_t* data, size_t length, bool last, uint8_t* out, const PutSegmentOf& putSegment) {
  BitWriter bits(out);
  if (length == 0 && last) PutStored(bits, data, 0, true);
  for (size_t at = 0; at < length; at += kSegmentBytes) {
    const size_t n = std::min(kSegmentBytes, length - at);
    putSegment(bits, at, n, last && at + n == length);
  }
  if (!last) PutStored(bits, data, 0, false);
  bits.AlignToByte();
  return bits.Written();
}

template <uint64_t (*SameWord)(const uint8_t*)>
size_t DeflateWithRuns(const uint8_t* data, size_t length, bool last, uint8_t* out) {
  const std::unique_ptr<RunsScratch> scratch(new (std::nothrow) RunsScratch);
  if (scratch == nullptr) return 0;
  return PutSegments(data, length, last, out, [&](BitWriter& bits, size_t at, size_t n, bool final) {
    PutSegmentRuns<SameWord>(bits, data, at, n, final, *scratch);
  });
}

size_t DeflateReference(const uint8_t* data, size_t length, bool last, uint8_t* out) {
  const std::unique_ptr<uint16_t[]> tokens(new (std::nothrow) uint16_t[std::min(length, kSegmentBytes)]);
  if (tokens == nullptr) return 0;
  return PutSegments(data, length, last, out, [&](BitWriter& bits, size_t at, size_t n, bool final) {
    PutSegmentReference(bits, data, at, n, final, tokens.get());
  });
}

}  // namespace

size_t DeflateRunsBound(size_t length) { return length + 6 * (length / kSegmentBytes + 1) + 16; }

size_t DeflateRunsWith(RunsPath path, const uint8_t* data, size_t length, bool last, uint8_t* out) {
  switch (path) {
    case RunsPath::kReference:
      return DeflateReference(data, length, last, out);
    case RunsPath::kPortable:
      return DeflateWithRuns<SameWordPortable>(data, length, last, out);
    case RunsPath::kSse2:
#if defined(__SSE2__)
      return DeflateWithRuns<SameWordSse2>(data, length, last, out);
#else
      return DeflateWithRuns<SameWordPortable>(data, length, last, out);
#endif
  }
  return 0;
}

size_t DeflateRuns(const uint8_t* data, size_t length, bool last, uint8_t* out) {
  return DeflateRunsWith(RunsPath::kSse2, data, length, last, out);
}

}  // namespace framelift_cli
