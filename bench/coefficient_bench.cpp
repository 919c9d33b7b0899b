// Coefficient decoding of a stream of MPEG-2 non-intra blocks (Table B-14 codes, short codes far
// more frequent than long ones as in coded pictures, some escapes): the slice reader with the
// one-lookup tables, against the ring reader with the split tables that it replaced (kept here as
// the reference, read for read the former DecodeMpeg2NonIntraBlock).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "bitstream/mem_file.h"
#include "bitstream/stream_buf.h"
#include "decode/decoder_seam.h"
#include "decode/picture_decoder.h"
#include "decode/tables/coefficient_tables.h"
#include "support/bit_writer.h"
#include "syntax/header_tables.h"
#include "syntax/video_headers.h"

namespace {

using framelift::CStreamBuf;
using framelift::DctCoefficientVlc;

constexpr int kBlocks = 4096;

// The code is kept as text of 0s and 1s without its sign bit, which MakeBlockStream appends. The
// level is not kept: the writer needs only the bits and the run, to track the scan position.
struct Code {
  std::string bits;
  int run;
};

// Table B-14 run/level codes (not end_of_block, escape or the first-coefficient "1s").
std::vector<Code> LoadTableZero() {
  std::vector<Code> codes;
  std::ifstream in(std::string(FRAMELIFT_TEST_DATA_DIR) + "/vlc_tables.txt");
  bool inTable = false;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("table ", 0) == 0) {
      inTable = line.rfind("table B-14", 0) == 0;
      continue;
    }
    line = line.substr(0, line.find('#'));
    // Two spaces end the code, so single spaces may group its bits; the loop below drops them.
    const size_t gap = line.find("  ");
    if (!inTable || gap == std::string::npos) continue;
    Code code;
    for (char c : line.substr(0, gap))
      if (c == '0' || c == '1') code.bits += c;
    std::istringstream values(line.substr(gap));
    std::string run, level, tag;
    values >> run >> level >> tag;
    // The run is read as text first, since std::stoi would throw on these words.
    if (run == "eob" || run == "escape" || tag == "first") continue;
    code.run = std::stoi(run);
    codes.push_back(code);
  }
  return codes;
}

// Blocks of 1..16 coefficients; a code of length L is picked with weight 2^-L.
std::vector<uint8_t> MakeBlockStream() {
  const std::vector<Code> codes = LoadTableZero();
  std::vector<double> weights;
  // A 2-bit code weighs 0.25 and a 5-bit one 0.03125. The distribution normalises the weights, so
  // they need not add up to 1.
  for (const Code& c : codes) weights.push_back(1.0 / double(1u << c.bits.size()));
  // The fixed seed gives both benchmarks the same blocks.
  std::mt19937 random(7);
  std::discrete_distribution<size_t> pick(weights.begin(), weights.end());
  framelift_test::BitWriter w;
  for (int b = 0; b < kBlocks; ++b) {
    const int count = 1 + static_cast<int>(random() % 16);
    int n = 0;
    for (int i = 0; i < count; ++i) {
      if (random() % 50 == 0) {  // escape: 6-bit run, 12-bit level
        // Levels 300 to 499 are positive in 12 bits and have low bits set, so the reader's check
        // for forbidden levels passes. n moves by 2: one skipped position and the coefficient.
        w.Code("000001").Bits(1, 6).Bits(300 + random() % 200, 12);
        n += 2;
      } else {
        const Code& c = codes[pick(random)];
        // Keeps table-coded coefficients at scan position 62 or below; the block then ends early
        // with its end_of_block.
        if (n + c.run >= 63) break;
        w.Code(i == 0 && c.bits == "11" ? "1" : c.bits).Bits(random() & 1, 1);  // "1s" first
        n += c.run + 1;
      }
    }
    w.Code("10");  // end_of_block
  }
  // 64 zero bits of padding, so that the 16-bit look-ahead at the last codes still finds data.
  w.Bits(0, 32).Bits(0, 32);
  return w.bytes();
}

// The former decoder: ring reader, split tables, Table B-14 with the first-coefficient table.
const DctCoefficientVlc* SplitCode(uint32_t v, const DctCoefficientVlc* top) {
  using namespace framelift;
  // v is the next 16 bits, and its size tells how many leading zeros the code has. Each shift
  // drops the bits that the chosen table does not need, and the subtraction makes its first entry
  // 0: v = 1024 gives (1024 >> 8) - 4 = 0. Below 16 no code exists.
  if (v >= 16384) return &top[(v >> 12) - 4];
  if (v >= 1024) return &kDctB14Short[(v >> 8) - 4];
  if (v >= 512) return &kDctB14TenBit[(v >> 6) - 8];
  if (v >= 256) return &kDct12Bit[(v >> 4) - 16];
  if (v >= 128) return &kDct13Bit[(v >> 3) - 16];
  if (v >= 64) return &kDct14Bit[(v >> 2) - 16];
  if (v >= 32) return &kDct15Bit[(v >> 1) - 16];
  if (v >= 16) return &kDct16Bit[v - 16];
  return nullptr;
}

// The block must be zero on entry, as only coded positions are written. On a fault the function
// returns at once, leaving the coefficients stored so far; it sets the flag but does not clear it.
void RingNonIntraBlock(CStreamBuf& in, int16_t* block, const uint8_t* weights, int32_t scale, uint8_t& fault) {
  using namespace framelift;
  const DctCoefficientVlc* top = kDctFirst;
  uint32_t n = 0;
  int32_t sum = 0;
  for (;;) {
    const DctCoefficientVlc* code = SplitCode(in.ShowBits(16), top);
    // The first-coefficient table serves one code only: after it, "10" is end_of_block and no
    // longer a "1" with its sign.
    top = kDctNext;
    if (code == nullptr) {
      fault = 1;
      return;
    }
    in.FlushBits(static_cast<uint32_t>(code->length));
    if (code->run == kDctEndOfBlock) break;
    int32_t magnitude;
    bool negative;
    if (code->run == kDctEscape) {
      n += in.GetFewBits(6);
      const int32_t x = static_cast<int32_t>(in.ShowBits(12));
      in.FlushBits(12);
      // Rejects 0 and 2048 (-2048), the two forbidden escape levels. Otherwise x is two's
      // complement: 4095 gives magnitude 1, negative.
      if ((x & 2047) == 0) {
        fault = 1;
        return;
      }
      negative = x >= 2048;
      magnitude = negative ? 4096 - x : x;
    } else {
      n += static_cast<uint32_t>(code->run);
      magnitude = code->level;
      negative = in.GetFewBits(1) != 0;
    }
    // Runs add up unchecked until here, so this must come before n indexes the scan table.
    if (n >= 64) {
      fault = 1;
      return;
    }
    const int j = zigzagScan[n];
    // With scale 8 and weight 16, level 1 gives (3 * 8 * 16) >> 5 = 12, and level 300 gives 2404,
    // stored as 2047. Shifting the magnitude rounds both signs toward zero.
    const int32_t value = ((2 * magnitude + 1) * scale * weights[j]) >> 5;
    const int32_t stored = negative ? (value > 2048 ? -2048 : -value) : (value > 2047 ? 2047 : value);
    block[j] = static_cast<int16_t>(stored);
    sum += stored;
    ++n;
  }
  // Mismatch control: an even sum of the saturated values flips the lowest bit of the last
  // coefficient. A lone 12 thus turns block[63] from 0 to 1.
  if ((sum & 1) == 0) block[63] = static_cast<int16_t>(block[63] ^ 1);
}

// The file points into bytes and the stream is opened on the file, so the members must stay in
// place while the stream is used. The seam is declared before the decoder reference taken from it.
struct Bench {
  Bench() : bytes(MakeBlockStream()) {
    file = framelift::MemFile{bytes.data(), static_cast<int32_t>(bytes.size()), static_cast<uint32_t>(bytes.size())};
    stream.Open(&file, file.size, 0, 2048);
    std::memset(headers.non_intra_quantiser_matrix, 16, 64);
    headers.chroma_format = 1;
    seam.BindHeaders(headers);
    // Must equal the scale that BM_RingReaderSplitTables passes as a literal, or the two would do
    // different arithmetic.
    seam.QuantiserScale() = 8;
    seam.BindReader(&stream);
  }
  std::vector<uint8_t> bytes;
  framelift::MemFile file{};
  CStreamBuf stream;
  framelift::VideoHeaders headers;
  framelift_test::DecoderSeam seam;  // binds the decoder to the headers and the stream
  framelift::CPictureDecoder& decoder = seam.Decoder();
};

void BM_RingReaderSplitTables(benchmark::State& state) {
  Bench bench;
  alignas(16) int16_t block[64];
  for (auto _ : state) {
    // Rewinds, so that each iteration decodes the same blocks.
    bench.stream.SeekSegment(bench.stream.segments.First(), 0);
    for (int b = 0; b < kBlocks; ++b) {
      std::memset(block, 0, sizeof block);
      uint8_t fault = 0;
      RingNonIntraBlock(bench.stream, block, bench.headers.non_intra_quantiser_matrix, 8, fault);
      if (fault != 0) state.SkipWithError("invalid code in the block stream");
      benchmark::DoNotOptimize(block);
    }
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kBlocks);
}

void BM_SliceReaderLookupTables(benchmark::State& state) {
  Bench bench;
  for (auto _ : state) {
    bench.stream.SeekSegment(bench.stream.segments.First(), 0);
    bench.decoder.AttachSliceReader();
    for (int b = 0; b < kBlocks; ++b) {
      int16_t* const block = bench.seam.Block(0);
      // Here block is a pointer, so the size is spelt out; sizeof block would clear only a
      // pointer's worth of bytes.
      std::memset(block, 0, 64 * sizeof *block);
      bench.decoder.DecodeMpeg2NonIntraBlock(0);
      if (bench.seam.Fault() != 0) state.SkipWithError("invalid code in the block stream");
      benchmark::DoNotOptimize(block);
    }
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kBlocks);
}

BENCHMARK(BM_RingReaderSplitTables);
BENCHMARK(BM_SliceReaderLookupTables);

}  // namespace

BENCHMARK_MAIN();
