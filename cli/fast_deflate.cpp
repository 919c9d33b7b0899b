// Runs-only deflate (RFC 1951): each segment of the input is split into literals and runs (a
// match at distance 1, 3 to 258 bytes, of the byte before it), counted, and written as one block
// with Huffman codes built from those counts, or as a stored block when that is smaller.
#include "fast_deflate.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

namespace framelift_cli {

namespace {

constexpr size_t kSegmentBytes = 32768;  // input per block: at most one stored block's length
constexpr int kMaxCodeBits = 15;         // RFC 1951 3.2.7
constexpr int kMaxCodeLengthBits = 7;
constexpr int kLiteralSymbols = 286;
constexpr int kEndOfBlock = 256;
constexpr int kCodeLengthSymbols = 19;
constexpr int kMinRun = 3;
constexpr int kMaxRun = 258;
constexpr int kTokens = 256 + kMaxRun - kMinRun + 1;  // a literal byte or 256 + run - kMinRun
constexpr uint8_t kCodeLengthOrder[kCodeLengthSymbols] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                          11, 4,  12, 3, 13, 2, 14, 1, 15};
constexpr uint16_t kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                      31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr uint8_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                      2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};

class BitWriter {
 public:
  explicit BitWriter(uint8_t* out) : out_(out), start_(out) {}
  // Up to 32 bits, the first in the lowest bit (RFC 1951 3.1.1).
  void Put(uint32_t value, int bits) {
    buffer_ |= uint64_t{value} << count_;
    count_ += bits;
    if (count_ >= 32) {
      for (int i = 0; i < 4; ++i) *out_++ = static_cast<uint8_t>(buffer_ >> (8 * i));
      buffer_ >>= 32;
      count_ -= 32;
    }
  }
  void AlignToByte() {
    while (count_ > 0) {
      *out_++ = static_cast<uint8_t>(buffer_);
      buffer_ >>= 8;
      count_ = count_ > 8 ? count_ - 8 : 0;
    }
    buffer_ = 0;
  }
  void Bytes(const uint8_t* data, size_t length) {  // after AlignToByte
    std::memcpy(out_, data, length);
    out_ += length;
  }
  size_t Written() const { return static_cast<size_t>(out_ - start_); }
  // Each token's bits, kept in registers meanwhile.
  void PutTokens(const uint16_t* tokens, size_t count, const uint32_t* tokenBits, const uint8_t* tokenLength) {
    uint64_t buffer = buffer_;
    int bits = count_;
    uint8_t* out = out_;
    for (size_t i = 0; i < count; ++i) {
      buffer |= uint64_t{tokenBits[tokens[i]]} << bits;
      bits += tokenLength[tokens[i]];
      if (bits >= 32) {
        for (int k = 0; k < 4; ++k) out[k] = static_cast<uint8_t>(buffer >> (8 * k));
        out += 4;
        buffer >>= 32;
        bits -= 32;
      }
    }
    buffer_ = buffer, count_ = bits, out_ = out;
  }

 private:
  uint8_t* out_;
  uint8_t* start_;
  uint64_t buffer_ = 0;
  int count_ = 0;
};

// Code lengths of at most maxBits for the counts: a Huffman code, its longest codes then shortened
// by moving leaves up the tree until the limit holds (the code stays complete), and the lengths
// given out again shortest first to the most frequent symbols. At least two symbols get a code.
void BuildLengths(const uint32_t* counts, int symbols, int maxBits, uint8_t* lengths) {
  std::memset(lengths, 0, static_cast<size_t>(symbols));
  int used[kLiteralSymbols];
  size_t n = 0;
  for (int s = 0; s < symbols; ++s)
    if (counts[s] > 0) used[n++] = s;
  for (int s = 0; n < 2; ++s)
    if (counts[s] == 0) used[n++] = s;
  std::stable_sort(used, used + n, [&](int a, int b) { return counts[a] < counts[b]; });
  // Two queues: the leaves in order of count and the internal nodes as they are made.
  uint64_t weight[2 * kLiteralSymbols];
  size_t parent[2 * kLiteralSymbols] = {};
  for (size_t i = 0; i < n; ++i) weight[i] = counts[used[i]];
  size_t leaf = 0, node = n, made = n;
  const auto take = [&]() {
    if (leaf < n && (node == made || weight[leaf] <= weight[node])) return leaf++;
    return node++;
  };
  while (made < 2 * n - 1) {
    const size_t a = take();
    const size_t b = take();
    weight[made] = weight[a] + weight[b];
    parent[a] = parent[b] = made;
    ++made;
  }
  int depth[2 * kLiteralSymbols] = {};
  for (size_t i = 2 * n - 2; i-- > 0;) depth[i] = depth[parent[i]] + 1;
  int lengthCount[kLiteralSymbols + 1] = {};
  int longest = 0;
  for (size_t i = 0; i < n; ++i) {
    ++lengthCount[static_cast<size_t>(depth[i])];
    longest = std::max(longest, depth[i]);
  }
  for (int i = longest; i > maxBits; --i) {
    while (lengthCount[static_cast<size_t>(i)] > 0) {
      int j = i - 2;
      while (lengthCount[static_cast<size_t>(j)] == 0) --j;
      lengthCount[static_cast<size_t>(i)] -= 2;
      lengthCount[static_cast<size_t>(i - 1)] += 1;
      lengthCount[static_cast<size_t>(j + 1)] += 2;
      lengthCount[static_cast<size_t>(j)] -= 1;
    }
  }
  size_t next = n;  // most frequent last in `used`
  for (int bits = 1; bits <= std::min(longest, maxBits); ++bits)
    for (int k = 0; k < lengthCount[static_cast<size_t>(bits)]; ++k) lengths[used[--next]] = static_cast<uint8_t>(bits);
}

// Canonical codes (RFC 1951 3.2.2), bit-reversed to be written lowest bit first.
void BuildCodes(const uint8_t* lengths, int symbols, uint16_t* codes) {
  int lengthCount[kMaxCodeBits + 1] = {};
  for (int s = 0; s < symbols; ++s) ++lengthCount[lengths[s]];
  lengthCount[0] = 0;
  uint32_t next[kMaxCodeBits + 2] = {};
  uint32_t code = 0;
  for (int bits = 1; bits <= kMaxCodeBits; ++bits) {
    code = (code + static_cast<uint32_t>(lengthCount[bits - 1])) << 1;
    next[bits] = code;
  }
  for (int s = 0; s < symbols; ++s) {
    const int bits = lengths[s];
    if (bits == 0) continue;
    uint32_t c = next[bits]++;
    uint32_t reversed = 0;
    for (int i = 0; i < bits; ++i, c >>= 1) reversed = (reversed << 1) | (c & 1);
    codes[s] = static_cast<uint16_t>(reversed);
  }
}

struct LengthCode {
  uint16_t symbol;
  uint8_t extraBits;
  uint8_t extra;
};

LengthCode CodeOfRun(int run) {
  int c = 28;
  while (kLengthBase[c] > run) --c;
  return {static_cast<uint16_t>(257 + c), kLengthExtra[c], static_cast<uint8_t>(run - kLengthBase[c])};
}

struct CodeLengthItem {
  uint8_t symbol;
  uint8_t extra;
};

// The literal/length and distance code lengths as code length symbols (RFC 1951 3.2.7).
// Returns the number of items, at most count.
size_t RunLengthCode(const uint8_t* lengths, int count, CodeLengthItem* items) {
  size_t made = 0;
  for (int i = 0; i < count;) {
    const uint8_t v = lengths[i];
    int run = 1;
    while (i + run < count && lengths[i + run] == v) ++run;
    i += run;
    if (v == 0) {
      while (run >= 11) {
        const int r = std::min(run, 138);
        items[made++] = CodeLengthItem{18, static_cast<uint8_t>(r - 11)};
        run -= r;
      }
      if (run >= 3) {
        items[made++] = CodeLengthItem{17, static_cast<uint8_t>(run - 3)};
        run = 0;
      }
    } else {
      items[made++] = CodeLengthItem{v, 0};
      --run;
      while (run >= 3) {
        const int r = std::min(run, 6);
        items[made++] = CodeLengthItem{16, static_cast<uint8_t>(r - 3)};
        run -= r;
      }
    }
    for (; run > 0; --run) items[made++] = CodeLengthItem{v, 0};
  }
  return made;
}

constexpr uint8_t kCodeLengthExtraBits[kCodeLengthSymbols] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                              0, 0, 0, 0, 0, 0, 2, 3, 7};

void PutStored(BitWriter& bits, const uint8_t* data, size_t length, bool final) {
  bits.Put(final ? 1u : 0u, 3);
  bits.AlignToByte();
  const uint8_t head[4] = {static_cast<uint8_t>(length), static_cast<uint8_t>(length >> 8),
                           static_cast<uint8_t>(~length), static_cast<uint8_t>(~length >> 8)};
  bits.Bytes(head, 4);
  if (length > 0) bits.Bytes(data, length);
}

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
    runCode[run] = CodeOfRun(run);
    const uint32_t c = tokenCount[256 + run - kMinRun];
    counts[runCode[run].symbol] += c;
    extraBits += uint64_t{c} * runCode[run].extraBits;
    matches += c;
  }
  uint8_t lengths[kLiteralSymbols + 2];
  BuildLengths(counts, kLiteralSymbols, kMaxCodeBits, lengths);
  int literalCodes = kLiteralSymbols;
  while (lengths[literalCodes - 1] == 0) --literalCodes;
  literalCodes = std::max(literalCodes, 257);
  // Two distance codes of one bit each, a complete code; only distance 1 (code 0) is used.
  lengths[literalCodes] = lengths[literalCodes + 1] = 1;
  CodeLengthItem items[kLiteralSymbols + 2];
  const size_t itemCount = RunLengthCode(lengths, literalCodes + 2, items);
  uint32_t clCounts[kCodeLengthSymbols] = {};
  for (size_t i = 0; i < itemCount; ++i) ++clCounts[items[i].symbol];
  uint8_t clLengths[kCodeLengthSymbols];
  BuildLengths(clCounts, kCodeLengthSymbols, kMaxCodeLengthBits, clLengths);
  int clCodes = kCodeLengthSymbols;
  while (clCodes > 4 && clLengths[kCodeLengthOrder[clCodes - 1]] == 0) --clCodes;

  uint64_t dynamicBits = 3 + 5 + 5 + 4 + 3 * uint64_t(clCodes) + extraBits + matches;
  for (int s = 0; s < kCodeLengthSymbols; ++s) dynamicBits += uint64_t{clCounts[s]} * (clLengths[s] + kCodeLengthExtraBits[s]);
  for (int s = 0; s < kLiteralSymbols; ++s) dynamicBits += uint64_t{counts[s]} * lengths[s];
  const uint64_t storedBits = 3 + 7 + 32 + 8 * uint64_t{length};
  if (storedBits <= dynamicBits) {
    PutStored(bits, data + at, length, final);
    return;
  }

  bits.Put((final ? 1u : 0u) | 2u << 1, 3);
  bits.Put(static_cast<uint32_t>(literalCodes - 257), 5);
  bits.Put(1, 5);  // two distance codes
  bits.Put(static_cast<uint32_t>(clCodes - 4), 4);
  for (int i = 0; i < clCodes; ++i) bits.Put(clLengths[kCodeLengthOrder[i]], 3);
  uint16_t clCode[kCodeLengthSymbols] = {};
  BuildCodes(clLengths, kCodeLengthSymbols, clCode);
  for (size_t i = 0; i < itemCount; ++i) {
    const CodeLengthItem& item = items[i];
    bits.Put(clCode[item.symbol], clLengths[item.symbol]);
    if (kCodeLengthExtraBits[item.symbol] > 0) bits.Put(item.extra, kCodeLengthExtraBits[item.symbol]);
  }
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
