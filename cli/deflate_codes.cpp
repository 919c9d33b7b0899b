// Huffman code lengths and codes, length codes, dynamic block headers and stored blocks (RFC 1951).
#include "deflate_codes.h"

#include <algorithm>

namespace framelift_cli::deflate {

namespace {

constexpr uint8_t kCodeLengthOrder[kCodeLengthSymbols] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                          11, 4,  12, 3, 13, 2, 14, 1, 15};
constexpr uint8_t kCodeLengthExtraBits[kCodeLengthSymbols] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                              0, 0, 0, 0, 0, 0, 2, 3, 7};

// Each byte with its bits in the opposite order.
constexpr struct ReversedBytes {
  uint8_t value[256] = {};
  constexpr ReversedBytes() {
    for (int b = 0; b < 256; ++b)
      for (int i = 0; i < 8; ++i)
        if ((b >> i & 1) != 0) value[b] = static_cast<uint8_t>(value[b] | 0x80 >> i);
  }
  constexpr uint8_t operator[](uint32_t b) const { return value[b]; }
} kReversedByte;

// The literal/length and distance code lengths as code length symbols (RFC 1951 3.2.7).
// Returns the number of items, at most count.
size_t RunLengthCode(const uint8_t* lengths, int count, DynamicHeader::Item* items) {
  size_t made = 0;
  for (int i = 0; i < count;) {
    const uint8_t v = lengths[i];
    int run = 1;
    while (i + run < count && lengths[i + run] == v) ++run;
    i += run;
    if (v == 0) {
      while (run >= 11) {
        const int r = std::min(run, 138);
        items[made++] = DynamicHeader::Item{18, static_cast<uint8_t>(r - 11)};
        run -= r;
      }
      if (run >= 3) {
        items[made++] = DynamicHeader::Item{17, static_cast<uint8_t>(run - 3)};
        run = 0;
      }
    } else {
      items[made++] = DynamicHeader::Item{v, 0};
      --run;
      while (run >= 3) {
        const int r = std::min(run, 6);
        items[made++] = DynamicHeader::Item{16, static_cast<uint8_t>(r - 3)};
        run -= r;
      }
    }
    for (; run > 0; --run) items[made++] = DynamicHeader::Item{v, 0};
  }
  return made;
}

// Keys of a count above 9 bits of symbol, sorted by count and, for equal counts, kept in the
// order given: a radix sort on the count's bytes, as many as the largest count has.
void SortByCount(uint64_t* key, size_t n) {
  uint64_t largest = 0;
  for (size_t i = 0; i < n; ++i) largest = std::max(largest, key[i]);
  uint64_t other[kLiteralSymbols];
  for (int shift = 9; shift < 41 && (largest >> shift) != 0; shift += 8) {
    size_t start[257] = {};
    for (size_t i = 0; i < n; ++i) ++start[(key[i] >> shift & 0xFF) + 1];
    for (int d = 0; d < 256; ++d) start[d + 1] += start[d];
    for (size_t i = 0; i < n; ++i) other[start[key[i] >> shift & 0xFF]++] = key[i];
    std::memcpy(key, other, n * sizeof *key);
  }
}

}  // namespace

// A Huffman code, its longest codes then shortened by moving leaves up the tree until the limit
// holds (the code stays complete), and the lengths given out again shortest first to the most
// frequent symbols.
void BuildLengths(const uint32_t* counts, int symbols, int maxBits, uint8_t* lengths) {
  std::memset(lengths, 0, static_cast<size_t>(symbols));
  // The symbols in order of count, then of symbol: each a count above a symbol's bits.
  uint64_t key[kLiteralSymbols];
  size_t n = 0;
  for (int s = 0; s < symbols; ++s)
    if (counts[s] > 0) key[n++] = uint64_t{counts[s]} << 9 | static_cast<uint64_t>(s);
  for (int s = 0; n < 2; ++s)
    if (counts[s] == 0) key[n++] = static_cast<uint64_t>(s);
  SortByCount(key, n);
  int used[kLiteralSymbols];
  for (size_t i = 0; i < n; ++i) used[i] = static_cast<int>(key[i] & 511);
  // Two queues: the leaves in order of count and the internal nodes as they are made.
  uint64_t weight[2 * kLiteralSymbols];
  size_t parent[2 * kLiteralSymbols];
  for (size_t i = 0; i < n; ++i) weight[i] = counts[used[i]];
  size_t leaf = 0, node = n, made = n;
  // The lighter of the two queues' heads, the leaf on a tie; without branches, whose outcome
  // follows the counts. weight[made] holds a weight above all while it is not made.
  const auto take = [&]() {
    const uint64_t leafWeight = leaf < n ? weight[leaf] : UINT64_MAX;
    const bool fromLeaf = leafWeight <= weight[node];
    const size_t taken = fromLeaf ? leaf : node;
    leaf += fromLeaf ? 1 : 0;
    node += fromLeaf ? 0 : 1;
    return taken;
  };
  while (made < 2 * n - 1) {
    weight[made] = UINT64_MAX;
    const size_t a = take();
    const size_t b = take();
    weight[made] = weight[a] + weight[b];
    parent[a] = parent[b] = made;
    ++made;
  }
  int depth[2 * kLiteralSymbols];
  depth[2 * n - 2] = 0;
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
    const uint32_t c = next[bits]++;
    const uint32_t reversed = uint32_t{kReversedByte[c & 0xFF]} << 8 | kReversedByte[c >> 8];
    codes[s] = static_cast<uint16_t>(reversed >> (16 - bits));
  }
}

LengthCode CodeOfLength(int length) {
  int c = 28;
  while (kLengthBase[c] > length) --c;
  return {static_cast<uint16_t>(257 + c), kLengthExtra[c], static_cast<uint8_t>(length - kLengthBase[c])};
}

DynamicHeader::DynamicHeader(const uint8_t* literalLengths, int literalCodes, const uint8_t* distanceLengths,
                             int distanceCodes)
    : literalCodes_(literalCodes), distanceCodes_(distanceCodes) {
  // The two lists are coded as one sequence: a repeat may run from one into the other (3.2.7).
  uint8_t lengths[kLiteralSymbols + kDistanceSymbols];
  std::memcpy(lengths, literalLengths, static_cast<size_t>(literalCodes));
  std::memcpy(lengths + literalCodes, distanceLengths, static_cast<size_t>(distanceCodes));
  itemCount_ = RunLengthCode(lengths, literalCodes + distanceCodes, items_);
  uint32_t clCounts[kCodeLengthSymbols] = {};
  for (size_t i = 0; i < itemCount_; ++i) ++clCounts[items_[i].symbol];
  BuildLengths(clCounts, kCodeLengthSymbols, kMaxCodeLengthBits, clLengths_);
  clCodes_ = kCodeLengthSymbols;
  while (clCodes_ > 4 && clLengths_[kCodeLengthOrder[clCodes_ - 1]] == 0) --clCodes_;
  bits_ = 3 + 5 + 5 + 4 + 3 * uint64_t(clCodes_);
  for (int s = 0; s < kCodeLengthSymbols; ++s) bits_ += uint64_t{clCounts[s]} * (clLengths_[s] + kCodeLengthExtraBits[s]);
}

void DynamicHeader::Put(BitWriter& bits, bool final) const {
  bits.Put((final ? 1u : 0u) | 2u << 1, 3);
  bits.Put(static_cast<uint32_t>(literalCodes_ - 257), 5);
  bits.Put(static_cast<uint32_t>(distanceCodes_ - 1), 5);
  bits.Put(static_cast<uint32_t>(clCodes_ - 4), 4);
  for (int i = 0; i < clCodes_; ++i) bits.Put(clLengths_[kCodeLengthOrder[i]], 3);
  uint16_t clCode[kCodeLengthSymbols] = {};
  BuildCodes(clLengths_, kCodeLengthSymbols, clCode);
  for (size_t i = 0; i < itemCount_; ++i) {
    const Item& item = items_[i];
    bits.Put(clCode[item.symbol], clLengths_[item.symbol]);
    if (kCodeLengthExtraBits[item.symbol] > 0) bits.Put(item.extra, kCodeLengthExtraBits[item.symbol]);
  }
}

void PutStored(BitWriter& bits, const uint8_t* data, size_t length, bool final) {
  bits.Put(final ? 1u : 0u, 3);
  bits.AlignToByte();
  const uint8_t head[4] = {static_cast<uint8_t>(length), static_cast<uint8_t>(length >> 8),
                           static_cast<uint8_t>(~length), static_cast<uint8_t>(~length >> 8)};
  bits.Bytes(head, 4);
  if (length > 0) bits.Bytes(data, length);
}

}  // namespace framelift_cli::deflate
