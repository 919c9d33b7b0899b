// Deflate with matches (RFC 1951): a greedy parse with lazy evaluation (a short match waits a byte
// while the next position has a longer one). At each position the run (a match at distance 1) and
// the one earlier position in the same hash bucket are measured; a match at a farther distance is
// taken only when it is long, since a short far match costs more bits than the literals it
// replaces on filtered picture rows. Each segment's tokens are counted, coded with Huffman codes
// built from those counts, and written as one block, or stored when that is smaller.
#include "match_deflate.h"

#include "deflate_codes.h"

#include <algorithm>
#include <memory>
#include <new>

namespace framelift_cli {

namespace {

using namespace deflate;

// Measured on a 1080 picture's Paeth-filtered rows (docs/tool_output.md): far matches shorter
// than 8 bytes cost more than their literals there; one bucket of an eight-byte hash, every
// position entered; lazy evaluation while the match is short.
constexpr size_t kSegmentBytes = kMaxStoredBytes;  // input per block
constexpr int kHashBits = 15;
constexpr size_t kMinFar = 8;
static_assert(kMinFar >= 8, "Matcher::Best rejects candidates whose first eight bytes differ");
constexpr size_t kLazyBelow = 32;
constexpr size_t kWindowBytes = 32768;  // RFC 1951 3.2.5: the farthest distance
constexpr int kTokenSymbols = 256 + kMaxMatch - kMinMatch + 1;  // a literal byte or 256 + length - 3

// A token: bits 0..8 the literal byte or 256 + length - 3, bits 9..13 the distance code, bits
// 14.. its extra bits.
constexpr int kDistanceCodeShift = 9;
constexpr int kDistanceExtraShift = 14;
constexpr uint32_t kNoDistance = 31;

struct Match {
  size_t length = 0;
  size_t distance = 0;
};

// The input: `total` bytes from base, and the window's hash table of one position per bucket (at
// first all 0, a position like any other: a candidate is always compared before it is taken).
class Matcher {
 public:
  Matcher(const uint8_t* base, size_t total, uint32_t* table)
      : base_(base), hashEnd_(total >= 8 ? total - 7 : 0), table_(table) {}

  // Eight bytes from p are input.
  bool Hashable(size_t p) const { return p < hashEnd_; }
  // Enters every hashable position of [from, to).
  void InsertAll(size_t from, size_t to) {
    for (size_t p = from; p < std::min(to, hashEnd_); ++p) table_[Hash(p)] = static_cast<uint32_t>(p);
  }

  // Equal bytes at p and at `from` (< p), at most limit.
  size_t Length(size_t p, size_t from, size_t limit) const {
    size_t n = 0;
    for (; n + 8 <= limit; n += 8) {
      const uint64_t differ = Load64(base_ + p + n) ^ Load64(base_ + from + n);
      if (differ != 0) return n + static_cast<size_t>(__builtin_ctzll(differ) / 8);
    }
    while (n < limit && base_[p + n] == base_[from + n]) ++n;
    return n;
  }

  // The match to take at a hashable p > 0, at most limit bytes long, with p entered into the
  // table. Most positions take neither the run nor the candidate, found at a glance: a far match
  // must have its first eight bytes equal (kMinFar >= 8).
  Match Best(size_t p, size_t limit) {
    const uint32_t h = Hash(p);
    const size_t candidate = table_[h];
    table_[h] = static_cast<uint32_t>(p);
    const size_t distance = p - candidate;
    const bool run = base_[p - 1] == base_[p];
    const bool far = (Load64(base_ + candidate) == Load64(base_ + p)) & (distance - 2 < kWindowBytes - 1);
    if (!(run | far)) return Match{};
    Match m;
    if (run) m = Match{Length(p, p - 1, limit), 1};
    if (far) {
      const size_t n = Length(p, candidate, limit);
      if (n >= kMinFar && n > m.length) m = Match{n, distance};
    }
    if (m.length < kMinMatch) m.length = 0;
    return m;
  }

  // A match at p that is not hashable: a run or nothing.
  Match Run(size_t p, size_t limit) const {
    if (p == 0 || base_[p - 1] != base_[p]) return Match{};
    const size_t n = Length(p, p - 1, limit);
    return n >= kMinMatch ? Match{n, 1} : Match{};
  }

  uint8_t At(size_t p) const { return base_[p]; }

 private:
  uint32_t Hash(size_t p) const {
    return static_cast<uint32_t>((Load64(base_ + p) * 0x9E3779B97F4A7C15ull) >> (64 - kHashBits));
  }

  const uint8_t* base_;
  size_t hashEnd_;
  uint32_t* table_;
};

struct DistanceCode {
  uint32_t code;
  uint32_t extraBits;
  uint32_t extra;
};

// RFC 1951 3.2.5: distances 1..4 have codes 0..3; then each code covers 2^(extra bits) distances.
inline DistanceCode CodeOfDistance(size_t distance) {
  const uint32_t d = static_cast<uint32_t>(distance - 1);
  if (d < 4) return {d, 0, 0};
  const uint32_t n = static_cast<uint32_t>(31 - __builtin_clz(d));
  return {2 * n + ((d >> (n - 1)) & 1), n - 1, d & ((1u << (n - 1)) - 1)};
}

struct Counts {
  uint32_t tokens[kTokenSymbols] = {};
  uint32_t distances[kDistanceSymbols] = {};
  uint64_t distanceExtraBits = 0;
};

// A literal's distance code is kNoDistance, which codes as no bits.
inline uint32_t LiteralToken(uint8_t literal, Counts& counts) {
  ++counts.tokens[literal];
  return literal | kNoDistance << kDistanceCodeShift;
}

inline uint32_t MatchToken(const Match& m, Counts& counts) {
  const DistanceCode dc = CodeOfDistance(m.distance);
  const uint32_t symbol = static_cast<uint32_t>(256 + m.length - kMinMatch);
  ++counts.tokens[symbol];
  ++counts.distances[dc.code];
  counts.distanceExtraBits += dc.extraBits;
  return symbol | dc.code << kDistanceCodeShift | dc.extra << kDistanceExtraShift;
}

// The segment [at, end) as tokens, counted; returns their number.
size_t Tokenize(Matcher& matcher, size_t at, size_t end, uint32_t* const tokens, Counts& counts) {
  uint32_t* token = tokens;
  size_t p = at;
  if (p == 0 && p < end) {  // no byte before it to repeat
    *token++ = LiteralToken(matcher.At(p++), counts);
  }
  while (p < end) {
    const size_t limit = std::min<size_t>(kMaxMatch, end - p);
    Match m;
    if (matcher.Hashable(p)) {
      m = matcher.Best(p, limit);
      // Lazy evaluation: a longer match one byte on is worth a literal first.
      while (m.length > 0 && m.length < kLazyBelow && p + 1 < end && matcher.Hashable(p + 1)) {
        const Match next = matcher.Best(p + 1, std::min<size_t>(kMaxMatch, end - p - 1));
        if (next.length <= m.length) break;
        *token++ = LiteralToken(matcher.At(p++), counts);
        m = next;
      }
    } else {
      m = matcher.Run(p, limit);
    }
    if (m.length == 0) {
      *token++ = LiteralToken(matcher.At(p++), counts);
      continue;
    }
    *token++ = MatchToken(m, counts);
    matcher.InsertAll(p + 1, p + m.length);  // where a later match may start after a change
    p += m.length;
  }
  return static_cast<size_t>(token - tokens);
}

// The literal/length codes with the length's extra bits, and the distance codes.
struct Codes {
  uint32_t tokenBits[kTokenSymbols];
  uint8_t tokenLength[kTokenSymbols];
  uint16_t distanceCode[32];
  uint8_t distanceLength[32];
  uint8_t distanceBits[32];  // the code's length and its extra bits
};

void PutTokens(BitWriter& bits, const uint32_t* tokens, size_t count, const Codes& codes) {
  BitWriter local = bits;  // kept in registers meanwhile
  for (size_t i = 0; i < count; ++i) {
    const uint32_t t = tokens[i];
    const uint32_t symbol = t & 511;
    const uint32_t dc = (t >> kDistanceCodeShift) & 31;
    local.Put(codes.tokenBits[symbol], codes.tokenLength[symbol]);
    local.Put(codes.distanceCode[dc] | (t >> kDistanceExtraShift) << codes.distanceLength[dc], codes.distanceBits[dc]);
  }
  bits = local;
}

// One segment [at, end) as a block.
void PutSegment(BitWriter& bits, Matcher& matcher, const uint8_t* base, size_t at, size_t end, bool final,
                uint32_t* const tokens) {
  Counts counts;
  const size_t tokenTotal = Tokenize(matcher, at, end, tokens, counts);
  uint32_t literalCounts[kLiteralSymbols] = {};
  for (int b = 0; b < 256; ++b) literalCounts[b] = counts.tokens[b];
  literalCounts[kEndOfBlock] = 1;
  LengthCode lengthCode[kMaxMatch + 1] = {};
  uint64_t extraBits = counts.distanceExtraBits;
  for (int length = kMinMatch; length <= kMaxMatch; ++length) {
    lengthCode[length] = CodeOfLength(length);
    const uint32_t c = counts.tokens[256 + length - kMinMatch];
    literalCounts[lengthCode[length].symbol] += c;
    extraBits += uint64_t{c} * lengthCode[length].extraBits;
  }
  uint8_t literalLengths[kLiteralSymbols];
  BuildLengths(literalCounts, kLiteralSymbols, kMaxCodeBits, literalLengths);
  int literalCodes = kLiteralSymbols;
  while (literalLengths[literalCodes - 1] == 0) --literalCodes;
  literalCodes = std::max(literalCodes, 257);
  Codes codes;
  BuildLengths(counts.distances, kDistanceSymbols, kMaxCodeBits, codes.distanceLength);
  int distanceCodes = kDistanceSymbols;
  while (codes.distanceLength[distanceCodes - 1] == 0) --distanceCodes;
  const DynamicHeader header(literalLengths, literalCodes, codes.distanceLength, distanceCodes);
  uint64_t dynamicBits = header.Bits() + extraBits;
  for (int s = 0; s < kLiteralSymbols; ++s) dynamicBits += uint64_t{literalCounts[s]} * literalLengths[s];
  for (int s = 0; s < kDistanceSymbols; ++s) dynamicBits += uint64_t{counts.distances[s]} * codes.distanceLength[s];
  const size_t length = end - at;
  const uint64_t storedBlocks = (length + kMaxStoredBytes - 1) / kMaxStoredBytes;
  const uint64_t storedBits = (3 + 7 + 32) * storedBlocks + 8 * uint64_t{length};
  if (storedBits <= dynamicBits) {
    for (size_t s = 0; s < length; s += kMaxStoredBytes) {
      const size_t n = std::min(kMaxStoredBytes, length - s);
      PutStored(bits, base + at + s, n, final && s + n == length);
    }
    return;
  }
  header.Put(bits, final);
  uint16_t literalCode[kLiteralSymbols] = {};
  BuildCodes(literalLengths, literalCodes, literalCode);
  BuildCodes(codes.distanceLength, distanceCodes, codes.distanceCode);
  for (int b = 0; b < 256; ++b) codes.tokenBits[b] = literalCode[b], codes.tokenLength[b] = literalLengths[b];
  for (int n = kMinMatch; n <= kMaxMatch; ++n) {
    const LengthCode& lc = lengthCode[n];
    const int t = 256 + n - kMinMatch;
    codes.tokenBits[t] = literalCode[lc.symbol] | uint32_t{lc.extra} << literalLengths[lc.symbol];
    codes.tokenLength[t] = static_cast<uint8_t>(literalLengths[lc.symbol] + lc.extraBits);
  }
  for (int dc = 0; dc < 32; ++dc) {
    if (dc >= distanceCodes) codes.distanceCode[dc] = 0, codes.distanceLength[dc] = 0;
    const int extraBits = dc < 4 || dc >= kDistanceSymbols ? 0 : dc / 2 - 1;
    codes.distanceBits[dc] = static_cast<uint8_t>(codes.distanceLength[dc] + extraBits);
  }
  PutTokens(bits, tokens, tokenTotal, codes);
  bits.Put(literalCode[kEndOfBlock], literalLengths[kEndOfBlock]);
}

}  // namespace

// A stored block per segment at most (5 bytes and up to 7 bits before them), and the empty one.
size_t DeflateMatchesBound(size_t length) { return length + 6 * (length / kSegmentBytes + 1) + 16; }

size_t DeflateMatches(const uint8_t* data, size_t history, size_t length, bool last, uint8_t* out) {
  const size_t primed = std::min(history, kWindowBytes);
  const uint8_t* const base = data - primed;
  const std::unique_ptr<uint32_t[]> tokens(new (std::nothrow) uint32_t[std::min(length, kSegmentBytes)]);
  const size_t tableSize = size_t{1} << kHashBits;
  const std::unique_ptr<uint32_t[]> table(new (std::nothrow) uint32_t[tableSize]);
  if (tokens == nullptr || table == nullptr) return 0;
  std::fill(table.get(), table.get() + tableSize, 0u);
  Matcher matcher(base, primed + length, table.get());
  matcher.InsertAll(0, primed);
  BitWriter bits(out);
  if (length == 0 && last) PutStored(bits, data, 0, true);
  for (size_t at = 0; at < length; at += kSegmentBytes) {
    const size_t n = std::min(kSegmentBytes, length - at);
    PutSegment(bits, matcher, base, primed + at, primed + at + n, last && at + n == length, tokens.get());
  }
  if (!last) PutStored(bits, data, 0, false);
  bits.AlignToByte();
  return bits.Written();
}

}  // namespace framelift_cli
