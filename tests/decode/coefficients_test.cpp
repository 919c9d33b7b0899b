// Block layer: DC sizes (Tables B-12, B-13), DCT coefficient codes (Tables B-14, B-15) with the
// escapes of ISO/IEC 11172-2 and 13818-2, end of block, invalid codes, inverse quantisation,
// oddification, saturation and mismatch control.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "decode/decoder_seam.h"
#include "decode/picture_decoder.h"
#include "decode/tables/coefficient_tables.h"
#include "support/bit_writer.h"
#include "syntax/header_tables.h"
#include "syntax/video_headers.h"

namespace framelift {
namespace {

using framelift_test::BitWriter;

// A byte written after every block under test: reading it back proves how many bits were used.
constexpr uint32_t kMarker = 0xA5;

constexpr const char* kLumaDcZero = "100";  // dct_dc_size_luminance 0
constexpr const char* kEobZero = "10";      // end_of_block, Table B-14
constexpr const char* kEobOne = "0110";     // end_of_block, Table B-15
constexpr const char* kEscape = "000001";

// A picture decoder bound to one header record and to a reader over hand-built bits.
class BlockBench : public framelift_test::DecoderSeam {
 public:
  BlockBench() {
    BindHeaders(headers);
    headers.picture_coding_type = 1;
    headers.chroma_format = 1;
    Weights(16);
    QuantiserScale() = 1;
  }

  // Sets every weight of all four matrices.
  void Weights(uint8_t w) {
    std::memset(headers.intra_quantiser_matrix, w, 64);
    std::memset(headers.non_intra_quantiser_matrix, w, 64);
    std::memset(headers.chroma_intra_quantiser_matrix, w, 64);
    std::memset(headers.chroma_non_intra_quantiser_matrix, w, 64);
  }

  // Reads `w` followed by the marker and padding; zeroes the blocks and the fault flag. With
  // farFromEnd the padding is long enough for the block decoders' path without end tests.
  void Feed(BitWriter w) {
    w.Bits(kMarker, 8).Bits(0, 32);
    if (farFromEnd) {
      for (int i = 0; i < 300; ++i) w.Bits(0, 8);
    }
    Load(w.bytes());
  }
  void Load(const std::vector<uint8_t>& data) {
    ASSERT_EQ(DecoderSeam::Feed(data), kOk);
    Fault() = 0;
    ClearBlocks();
  }
  void Feed(const std::string& bits) { Feed(BitWriter().Code(bits)); }

  uint32_t Marker() { return SliceReader().GetBits(8); }

  VideoHeaders headers;
  DcPredictors dc;
  bool farFromEnd = false;
};

// Expected block: the listed (raster position, value) pairs, all else zero.
std::vector<int16_t> Expected(std::initializer_list<std::pair<int, int>> values) {
  std::vector<int16_t> block(64, 0);
  for (const auto& v : values) block[v.first] = static_cast<int16_t>(v.second);
  return block;
}

// ISO/IEC 13818-2 7.4.4: an even coefficient sum toggles the last coefficient's lowest bit.
std::vector<int16_t> MismatchControlled(std::vector<int16_t> block) {
  int32_t sum = 0;
  for (int16_t v : block) sum += v;
  if ((sum & 1) == 0) block[63] = static_cast<int16_t>(block[63] ^ 1);
  return block;
}

std::vector<int16_t> Actual(const int16_t* block) { return std::vector<int16_t>(block, block + 64); }

std::string Bits(uint32_t value, int count) {
  std::string s;
  for (int i = count - 1; i >= 0; --i) s += ((value >> i) & 1) ? '1' : '0';
  return s;
}

// One row of the code table fixture: code bits, sign flag, values.
struct CodeRow {
  std::string bits;
  bool sign = false;
  std::vector<std::string> values;
};

// Tables B-12 to B-15 from tests/data/vlc_tables.txt, a transcription kept apart from the decoder.
std::map<std::string, std::vector<CodeRow>> LoadCodeTables() {
  std::map<std::string, std::vector<CodeRow>> tables;
  std::ifstream in(std::string(FRAMELIFT_TEST_DATA_DIR) + "/vlc_tables.txt");
  std::string line, name;
  while (std::getline(in, line)) {
    line = line.substr(0, line.find('#'));
    if (line.find_first_not_of(' ') == std::string::npos) continue;
    if (line.rfind("table ", 0) == 0) {
      std::istringstream(line.substr(6)) >> name;
      continue;
    }
    // The code and its values are two or more spaces apart.
    const size_t gap = line.find("  ");
    CodeRow row;
    for (char c : line.substr(0, gap)) {
      if (c == '0' || c == '1') row.bits += c;
      if (c == 's') row.sign = true;
    }
    if (gap == std::string::npos) continue;
    std::istringstream values(line.substr(gap));
    for (std::string v; values >> v;) row.values.push_back(v);
    tables[name].push_back(row);
  }
  return tables;
}

const std::map<std::string, std::vector<CodeRow>>& CodeTables() {
  static const auto tables = LoadCodeTables();
  return tables;
}

// Every case of the hand-built blocks runs twice: with the data ending just after the block (the
// reads with every end-of-data rule) and far from the end (the reads without end tests).
class CoefficientsTest : public ::testing::TestWithParam<bool> {
 protected:
  CoefficientsTest() { bench.farFromEnd = GetParam(); }
  BlockBench bench;
};
INSTANTIATE_TEST_SUITE_P(Reads, CoefficientsTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "FarFromTheEnd" : "NearTheEnd";
                         });

// Blocks at the very end of the data.
class CoefficientsAtTheEndTest : public ::testing::Test {
 protected:
  BlockBench bench;
};

// --- DC differentials

TEST_P(CoefficientsTest, DcDifferentialDecodesEverySizeOfTablesB12AndB13) {
  for (const bool luma : {true, false}) {
    const auto& rows = CodeTables().at(luma ? "B-12" : "B-13");
    ASSERT_EQ(rows.size(), 12u);
    for (const CodeRow& row : rows) {
      const int size = std::stoi(row.values.at(0));
      std::vector<uint32_t> fields = {0};
      if (size > 0) fields = {0, (1u << size) - 1, 1u << (size - 1), (1u << (size - 1)) - 1};
      for (uint32_t d : fields) {
        SCOPED_TRACE(std::string(luma ? "luma " : "chroma ") + row.bits + " d=" + std::to_string(d));
        bench.Feed(row.bits + (size > 0 ? Bits(d, size) : ""));
        // dct_dc_differential: a field with its top bit clear is negative.
        int32_t expected = static_cast<int32_t>(d);
        if (size > 0 && (d >> (size - 1)) == 0) expected = static_cast<int32_t>(d) - ((1 << size) - 1);
        EXPECT_EQ(luma ? bench.Decoder().DecodeLumaDcDiff() : bench.Decoder().DecodeChromaDcDiff(),
                  expected);
        EXPECT_EQ(bench.Marker(), kMarker);
        // The same differential as the DC of an intra block (weights 16, end of block at once).
        bench.Feed(row.bits + (size > 0 ? Bits(d, size) : "") + kEobZero);
        bench.dc = DcPredictors();
        bench.Decoder().DecodeMpeg2IntraBlock(luma ? 0 : 4, bench.dc);
        EXPECT_EQ(luma ? bench.dc.y : bench.dc.cb, expected);
        EXPECT_EQ(bench.Block(luma ? 0 : 4)[0], expected * 8);
        EXPECT_EQ(bench.Marker(), kMarker);
      }
    }
  }
}

TEST_F(CoefficientsAtTheEndTest, DcSizePrefixOfOnesAtTheEndOfTheDataStaysInsideTheTables) {
  // Only one byte left: the wider peek for 11111 finds no data and must not index outside the
  // long tables (run under AddressSanitizer to see it).
  for (const bool luma : {true, false}) {
    bench.Load({0xFF});
    const int16_t d = luma ? bench.Decoder().DecodeLumaDcDiff() : bench.Decoder().DecodeChromaDcDiff();
    EXPECT_GE(d, -2047);
    EXPECT_LE(d, 2047);
  }
}

// --- DCT coefficient codes

// Every code of Table B-14 or B-15, both signs, as the only AC coefficient of an intra block:
// weights 16 and scale 1 make the dequantised MPEG-2 value equal to the level.
void CheckEveryCode(BlockBench& bench, const char* table, bool mpeg2, bool tableOne) {
  bench.headers.intra_vlc_format = tableOne ? 1 : 0;
  bench.Weights(mpeg2 ? 16 : 8);
  int checked = 0;
  for (const CodeRow& row : CodeTables().at(table)) {
    if (row.values.size() != 2) continue;  // end_of_block, escape, the first-coefficient code
    const int run = std::stoi(row.values[0]);
    const int level = std::stoi(row.values[1]);
    for (const int sign : {0, 1}) {
      SCOPED_TRACE(std::string(table) + " " + row.bits + (sign ? "1" : "0"));
      bench.Feed(std::string(kLumaDcZero) + row.bits + (sign ? "1" : "0") +
                 (tableOne ? kEobOne : kEobZero));
      bench.dc = DcPredictors();
      std::vector<int16_t> expected;
      if (mpeg2) {
        bench.Decoder().DecodeMpeg2IntraBlock(0, bench.dc);
        expected = MismatchControlled(Expected({{zigzagScan[1 + run], sign ? -level : level}}));
      } else {
        bench.Decoder().DecodeMpeg1IntraBlock(0, bench.dc);
        const int odd = (level & 1) != 0 ? level : level - 1;  // oddification
        expected = Expected({{zigzagScan[1 + run], sign ? -odd : odd}});
      }
      EXPECT_EQ(bench.Fault(), 0);
      EXPECT_EQ(Actual(bench.Block(0)), expected);
      EXPECT_EQ(bench.Marker(), kMarker);
      ++checked;
    }
  }
  EXPECT_GT(checked, 200);  // the fixture was found and parsed
}

TEST_P(CoefficientsTest, EveryCodeOfTableB14DecodesInMpeg2IntraBlocks) {
  CheckEveryCode(bench, "B-14", true, false);
}
TEST_P(CoefficientsTest, EveryCodeOfTableB15DecodesInMpeg2IntraBlocks) {
  CheckEveryCode(bench, "B-15", true, true);
}
TEST_P(CoefficientsTest, EveryCodeOfTableB14DecodesInMpeg1IntraBlocks) {
  CheckEveryCode(bench, "B-14", false, false);
}

TEST_P(CoefficientsTest, CodeOneIsRunZeroLevelOneOnlyForTheFirstNonIntraCoefficient) {
  // Weights 16, scale 1: a non-intra level 1 dequantises to 1 (MPEG-2: 3 * 16 >> 5; MPEG-1:
  // 3 * 16 >> 4 = 3).
  struct Case {
    const char* name;
    bool mpeg2;
    bool intra;
    std::string bits;
    std::vector<int16_t> expected;
  };
  const Case cases[] = {
      {"m2_first_1_plus", true, false,
       "1 0"
       "10",
       Expected({{0, 1}})},
      {"m2_first_1_minus", true, false,
       "1 1"
       "10",
       Expected({{0, -1}})},
      {"m2_second_11", true, false,
       "1 0"
       "11 1"
       "10",
       Expected({{0, 1}, {1, -1}})},
      {"m1_first_1", false, false,
       "1 1"
       "10",
       Expected({{0, -3}})},
      {"m1_second_11", false, false,
       "1 0"
       "11 0"
       "10",
       Expected({{0, 3}, {1, 3}})},
      {"m2_intra_10_is_eob", true, true, std::string(kLumaDcZero) + "10", Expected({})},
      {"m2_intra_11_is_level_1", true, true,
       std::string(kLumaDcZero) + "11 0"
                                  "10",
       Expected({{1, 1}})},
      {"m1_intra_10_is_eob", false, true, std::string(kLumaDcZero) + "10", Expected({})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bench.Feed(c.bits);
    bench.dc = DcPredictors();
    if (c.intra) {
      c.mpeg2 ? bench.Decoder().DecodeMpeg2IntraBlock(0, bench.dc)
              : bench.Decoder().DecodeMpeg1IntraBlock(0, bench.dc);
    } else {
      c.mpeg2 ? bench.Decoder().DecodeMpeg2NonIntraBlock(0) : bench.Decoder().DecodeMpeg1NonIntraBlock(0);
    }
    EXPECT_EQ(bench.Fault(), 0);
    EXPECT_EQ(Actual(bench.Block(0)), c.mpeg2 ? MismatchControlled(c.expected) : c.expected);
    EXPECT_EQ(bench.Marker(), kMarker);
  }
}

TEST_P(CoefficientsTest, Mpeg1EscapeReadsRunAndOneOrTwoLevelBytes) {
  // Intra, weights 8, scale 1: the value is the level, made odd towards zero.
  bench.Weights(8);
  struct Case {
    const char* name;
    uint32_t run;
    std::string levelBits;
    int position;  // raster position of coefficient 1 + run
    int expected;
  };
  const Case cases[] = {
      {"byte_5", 5, "00000101", zigzagScan[6], 5},
      {"byte_127", 0, "01111111", zigzagScan[1], 127},
      {"byte_0x81_is_-127", 0, "10000001", zigzagScan[1], -127},
      {"byte_0xFF_is_-1", 2, "11111111", zigzagScan[3], -1},
      {"zero_then_201", 0, "00000000 11001001", zigzagScan[1], 201},
      {"zero_then_200_oddified", 0, "00000000 11001000", zigzagScan[1], 199},
      {"zero_then_zero_stores_0", 0, "00000000 00000000", zigzagScan[1], 0},
      {"0x80_then_0x37_is_-201", 0, "10000000 00110111", zigzagScan[1], -201},
      {"run_62_reaches_63", 62, "00000011", 63, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bench.Feed(std::string(kLumaDcZero) + kEscape + Bits(c.run, 6) + c.levelBits + kEobZero);
    bench.dc = DcPredictors();
    bench.Decoder().DecodeMpeg1IntraBlock(0, bench.dc);
    EXPECT_EQ(bench.Fault(), 0);
    EXPECT_EQ(Actual(bench.Block(0)), Expected({{c.position, c.expected}}));
    EXPECT_EQ(bench.Marker(), kMarker);
  }
}

TEST_P(CoefficientsTest, Mpeg2EscapeReadsRunAndA12BitSignedLevel) {
  struct Case {
    const char* name;
    uint32_t level;  // 12-bit field
    int expected;
    bool fault;
  };
  const Case cases[] = {
      {"0x001_is_1", 0x001, 1, false},         {"0x7FF_is_2047", 0x7FF, 2047, false},
      {"0x801_is_-2047", 0x801, -2047, false}, {"0xFFF_is_-1", 0xFFF, -1, false},
      {"0x800_forbidden", 0x800, 0, true},     {"0x000_forbidden", 0x000, 0, true},
  };
  for (const bool intra : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (intra ? " intra" : " non-intra"));
      // A level-1 coefficient first, then the escape with run 3.
      const std::string first = intra ? std::string(kLumaDcZero) + "11 0" : "1 0";
      bench.Feed(first + kEscape + Bits(3, 6) + Bits(c.level, 12) + kEobZero);
      bench.dc = DcPredictors();
      intra ? bench.Decoder().DecodeMpeg2IntraBlock(0, bench.dc)
            : bench.Decoder().DecodeMpeg2NonIntraBlock(0);
      const int firstPosition = intra ? zigzagScan[1] : 0;
      const int escapePosition = zigzagScan[intra ? 5 : 4];
      // Non-intra: ((2 * 2047 + 1) * 16) >> 5 = 2047; weights 16 and scale 1 keep every level.
      if (c.fault) {
        EXPECT_EQ(bench.Fault(), 1);
        EXPECT_EQ(Actual(bench.Block(0)), Expected({{firstPosition, 1}}));
      } else {
        EXPECT_EQ(bench.Fault(), 0);
        EXPECT_EQ(Actual(bench.Block(0)),
                  MismatchControlled(Expected({{firstPosition, 1}, {escapePosition, c.expected}})));
        EXPECT_EQ(bench.Marker(), kMarker);
      }
    }
  }
}

// The longest coefficients back to back: escapes with their widest level fields (MPEG-1 16 bits,
// MPEG-2 12), 16-bit codes and 10-bit codes whose last bits decide them, in runs of each and in an
// order without a period, so that every kind follows every other in every position of the reads.
TEST_P(CoefficientsTest, RunsOfTheLongestCodesDecode) {
  struct Code {
    const char* bits;  // without the sign bit
    int run;
    int mpeg2Value;  // the value stored for the positive level
    int mpeg1Value;
  };
  const Code longCode = {"0000 0000 0001 0000", 1, 18, 17};  // run 1 level 18, made odd in MPEG-1
  const Code tenBitCode = {"0000 0010 10", 0, 7, 7};         // run 0 level 7
  // E escape, L the 16-bit code, S the 10-bit code.
  const std::string order = "EEELLLEEESSSELESLEEELSEESLLEESEELSEEE";
  for (const bool mpeg2 : {true, false}) {
    SCOPED_TRACE(mpeg2 ? "MPEG-2 non-intra" : "MPEG-1 intra");
    // Weights 16 and scale 1 keep the MPEG-2 non-intra level; weights 8 the MPEG-1 intra one,
    // which is then made odd.
    bench.Weights(mpeg2 ? 16 : 8);
    BitWriter w;
    if (!mpeg2) w.Code(kLumaDcZero);
    std::vector<int16_t> expected(64, 0);
    uint32_t n = mpeg2 ? 0 : 1;
    for (size_t i = 0; i < order.size(); ++i) {
      const bool negative = (i * 7 / 3) % 2 != 0;
      if (order[i] == 'E') {
        const int level = mpeg2 ? 1000 + 25 * static_cast<int>(i) : 130 + 3 * static_cast<int>(i);
        w.Code(kEscape).Bits(0, 6);
        if (mpeg2) {
          w.Bits(static_cast<uint32_t>(negative ? 4096 - level : level), 12);
        } else {  // the 16-bit escape levels
          w.Bits(negative ? 0x80 : 0x00, 8).Bits(static_cast<uint32_t>(negative ? 256 - level : level), 8);
        }
        const int stored = mpeg2 ? level : (level - 1) | 1;  // MPEG-1 levels are made odd
        expected[zigzagScan[n]] = static_cast<int16_t>(negative ? -stored : stored);
      } else {
        const Code& c = order[i] == 'L' ? longCode : tenBitCode;
        w.Code(c.bits).Bits(negative ? 1 : 0, 1);
        n += static_cast<uint32_t>(c.run);
        const int value = mpeg2 ? c.mpeg2Value : c.mpeg1Value;
        expected[zigzagScan[n]] = static_cast<int16_t>(negative ? -value : value);
      }
      ++n;
    }
    ASSERT_LE(n, 64u);
    w.Code(kEobZero);
    bench.Feed(w);
    bench.dc = DcPredictors();
    mpeg2 ? bench.Decoder().DecodeMpeg2NonIntraBlock(0) : bench.Decoder().DecodeMpeg1IntraBlock(0, bench.dc);
    EXPECT_EQ(bench.Fault(), 0);
    EXPECT_EQ(Actual(bench.Block(0)), mpeg2 ? MismatchControlled(expected) : expected);
    EXPECT_EQ(bench.Marker(), kMarker);
  }
}

// --- Faults

TEST_P(CoefficientsTest, InvalidCodesAndRunsPastTheBlockSetTheFaultFlag) {
  // Table B-14 "0000 0000 0001 1011s" is run 31, level 1.
  const std::string run31 = "0000 0000 0001 1011 0";
  struct Case {
    const char* name;
    bool mpeg2;
    bool intra;
    bool tableOne;
    std::string bits;
    std::vector<int16_t> kept;  // coefficients stored before the fault
  };
  const Case cases[] = {
      {"m1_intra_twelve_zeros", false, true, false, std::string(kLumaDcZero) + "0000 0000 0000 1111",
       Expected({})},
      {"m1_non_intra_twelve_zeros", false, false, false, "0000 0000 0000 1000", Expected({})},
      {"m2_intra_twelve_zeros", true, true, false,
       std::string(kLumaDcZero) + "11 0"
                                  "0000 0000 0000 0111",
       Expected({{1, 1}})},
      {"m2_b15_twelve_zeros", true, true, true,
       std::string(kLumaDcZero) + "10 0"
                                  "0000 0000 0000 0001",
       Expected({{1, 1}})},
      {"m1_intra_run_to_64", false, true, false, std::string(kLumaDcZero) + run31 + run31,
       Expected({{zigzagScan[32], 1}})},
      {"m2_non_intra_run_to_64", true, false, false, run31 + run31 + run31,
       Expected({{zigzagScan[31], 1}, {zigzagScan[63], 1}})},
      {"m1_escape_run_to_64", false, false, false,
       "1 0" + std::string(kEscape) + Bits(63, 6) + "00000001", Expected({{0, 3}})},
      {"m2_escape_run_to_64", true, true, false,
       std::string(kLumaDcZero) + kEscape + Bits(63, 6) + Bits(1, 12), Expected({})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bench.headers.intra_vlc_format = c.tableOne ? 1 : 0;
    bench.Weights(c.mpeg2 ? 16 : 8);
    if (!c.mpeg2 && !c.intra) bench.Weights(16);
    bench.Feed(c.bits);
    bench.dc = DcPredictors();
    if (c.intra) {
      c.mpeg2 ? bench.Decoder().DecodeMpeg2IntraBlock(0, bench.dc)
              : bench.Decoder().DecodeMpeg1IntraBlock(0, bench.dc);
    } else {
      c.mpeg2 ? bench.Decoder().DecodeMpeg2NonIntraBlock(0) : bench.Decoder().DecodeMpeg1NonIntraBlock(0);
    }
    EXPECT_EQ(bench.Fault(), 1);
    EXPECT_EQ(Actual(bench.Block(0)), c.kept);
  }
}

TEST_F(CoefficientsAtTheEndTest, BlockWithoutEndOfBlockAtTheEndOfTheDataFaults) {
  // The reader yields zeros past the end, which match no code.
  bench.Load({0x28, 0x00});  // Table B-14 "0010 1s": run 0 level 3, then zeros to the end
  bench.Decoder().DecodeMpeg1NonIntraBlock(0);
  EXPECT_EQ(bench.Fault(), 1);
}

TEST_F(CoefficientsAtTheEndTest, CodesInTheLastBytesOfTheDataDecode) {
  // No byte follows the block: the peeks of 16 bits (and the 12-bit escape level, the DC fields)
  // reach past the end of the data, yet every code is whole.
  struct Case {
    const char* name;
    bool mpeg2;
    bool intra;
    std::string bits;
    std::vector<int16_t> expected;
  };
  const std::string escape = kEscape;
  const Case cases[] = {
      {"m1_one_byte", false, false,
       "0010 1 0"
       "10",
       Expected({{0, 7}})},
      {"m1_eob_at_offset_6", false, false,
       "1 0"
       "0010 1 0"
       "10",
       Expected({{0, 3}, {1, 7}})},
      {"m2_escape_level_in_the_last_three_bytes", true, false,
       "1 0" + escape + Bits(2, 6) + Bits(5, 12) + "10",
       MismatchControlled(Expected({{0, 1}, {zigzagScan[3], 5}}))},
      {"m2_intra_dc_size_9_at_the_end", true, true, "1111 1110" + Bits(0x1FF, 9) + "10",
       MismatchControlled(Expected({{0, 8 * 0x1FF}}))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bench.Load(BitWriter().Code(c.bits).bytes());
    bench.dc = DcPredictors();
    if (c.intra) {
      bench.Decoder().DecodeMpeg2IntraBlock(0, bench.dc);
    } else {
      c.mpeg2 ? bench.Decoder().DecodeMpeg2NonIntraBlock(0) : bench.Decoder().DecodeMpeg1NonIntraBlock(0);
    }
    EXPECT_EQ(bench.Fault(), 0);
    EXPECT_EQ(Actual(bench.Block(0)), c.expected);
  }
  // Two intra blocks in two bytes: the second one's DC size and end of block are the last bits.
  bench.Load(BitWriter()
                 .Code("101 111"
                       "11 0"
                       "10"
                       "100"
                       "10")
                 .bytes());
  bench.dc = DcPredictors();
  bench.Decoder().DecodeMpeg2IntraBlock(0, bench.dc);
  bench.Decoder().DecodeMpeg2IntraBlock(1, bench.dc);
  EXPECT_EQ(bench.Fault(), 0);
  EXPECT_EQ(Actual(bench.Block(0)), MismatchControlled(Expected({{0, 56}, {1, 1}})));
  EXPECT_EQ(Actual(bench.Block(1)), MismatchControlled(Expected({{0, 56}})));
}

// --- Inverse quantisation

TEST_P(CoefficientsTest, InverseQuantisationFollowsEachStandard) {
  struct Case {
    const char* name;
    bool mpeg2;
    bool intra;
    uint8_t scale;
    uint8_t weight;     // weight at the coefficient's position
    std::string coded;  // one coefficient after the DC (intra) or as the first (non-intra)
    int expected;
  };
  const std::string level3 = "0010 1";  // run 0 level 3, Table B-14
  const std::string level1 = "11";      // run 0 level 1 after the first coefficient
  const std::string esc97 = std::string(kEscape) + Bits(0, 6) + "01100001";   // MPEG-1 level 97
  const std::string escM97 = std::string(kEscape) + Bits(0, 6) + "10011111";  // MPEG-1 level -97
  const std::string esc2047 = std::string(kEscape) + Bits(0, 6) + Bits(0x7FF, 12);
  const std::string escM2047 = std::string(kEscape) + Bits(0, 6) + Bits(0x801, 12);
  const Case cases[] = {
      // MPEG-1 intra: (3 * 7 * 16) >> 3 = 42, made odd: 41.
      {"m1_intra", false, true, 7, 16, level3 + "0", 41},
      {"m1_intra_negative", false, true, 7, 16, level3 + "1", -41},
      {"m1_intra_8_becomes_7", false, true, 4, 16, level1 + "0", 7},
      {"m1_intra_-8_becomes_-7", false, true, 4, 16, level1 + "1", -7},
      {"m1_intra_9_stays", false, true, 3, 8, level3 + "0", 9},
      // (97 * 13 * 13) >> 3 = 2049: saturated to 2047, or to -2048 when negative.
      {"m1_intra_2049_saturates", false, true, 13, 13, esc97, 2047},
      {"m1_intra_-2049_saturates", false, true, 13, 13, escM97, -2048},
      // MPEG-1 non-intra: ((2 * 3 + 1) * 5 * 16) >> 4 = 35.
      {"m1_non_intra", false, false, 5, 16, level3 + "0", 35},
      {"m1_non_intra_36_becomes_35", false, false, 4, 21, level3 + "1", -35},  // 588 >> 4 = 36
      {"m1_non_intra_34_becomes_33", false, false, 8, 23, "1 0", 33},          // (3 * 8 * 23) >> 4 = 34
      // MPEG-2 intra: (3 * 5 * 20) >> 4 = 18, no oddification.
      {"m2_intra", true, true, 5, 20, level3 + "0", 18},
      {"m2_intra_negative_truncates_towards_zero", true, true, 5, 21, level3 + "1", -19},  // 315 >> 4
      // MPEG-2 non-intra: ((2 * 3 + 1) * 3 * 17) >> 5 = 11.
      {"m2_non_intra", true, false, 3, 17, level3 + "0", 11},
      {"m2_non_intra_scale_112", true, false, 112, 16, level3 + "1", -392},  // 7 * 112 * 16 >> 5
      {"m2_non_intra_saturates_negative", true, false, 112, 255, level3 + "1", -2048},  // -6247
      // 7.4.3 saturation to -2048..2047.
      {"m2_intra_saturates", true, true, 112, 255, esc2047, 2047},
      {"m2_intra_saturates_negative", true, true, 112, 255, escM2047, -2048},
      {"m2_non_intra_saturates", true, false, 31, 16, esc2047, 2047},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bench.Weights(c.weight);
    bench.QuantiserScale() = c.scale;
    bench.Feed((c.intra ? std::string(kLumaDcZero) : std::string()) + c.coded + kEobZero);
    bench.dc = DcPredictors();
    if (c.intra) {
      c.mpeg2 ? bench.Decoder().DecodeMpeg2IntraBlock(0, bench.dc)
              : bench.Decoder().DecodeMpeg1IntraBlock(0, bench.dc);
    } else {
      c.mpeg2 ? bench.Decoder().DecodeMpeg2NonIntraBlock(0) : bench.Decoder().DecodeMpeg1NonIntraBlock(0);
    }
    EXPECT_EQ(bench.Fault(), 0);
    const int position = c.intra ? 1 : 0;
    EXPECT_EQ(bench.Block(0)[position], c.expected);
    EXPECT_EQ(bench.Marker(), kMarker);
  }
}

TEST_P(CoefficientsTest, Mpeg2MismatchControlTogglesTheLastCoefficientOfEvenSums) {
  // Non-intra, weights 16, scale 1: level m dequantises to m.
  struct Case {
    const char* name;
    std::string bits;
    std::vector<int16_t> expected;
  };
  const std::string esc = std::string(kEscape);
  const Case cases[] = {
      {"odd_sum_untouched",
       "0010 1 0"
       "10",
       Expected({{0, 3}})},
      {"even_sum_sets_bit",
       "0100 0"
       "10",
       Expected({{0, 2}, {63, 1}})},
      {"two_odd_make_even",
       "1 0"
       "11 0"
       "10",
       Expected({{0, 1}, {1, 1}, {63, 1}})},
      {"even_last_plus_one", esc + Bits(63, 6) + Bits(4, 12) + "10", Expected({{63, 5}})},
      {"even_negative_last_plus_one", esc + Bits(63, 6) + Bits(4096 - 4, 12) + "10",
       Expected({{63, -3}})},
      {"odd_sum_with_odd_last", esc + Bits(63, 6) + Bits(3, 12) + "10", Expected({{63, 3}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bench.Feed(c.bits);
    bench.Decoder().DecodeMpeg2NonIntraBlock(0);
    EXPECT_EQ(bench.Fault(), 0);
    EXPECT_EQ(Actual(bench.Block(0)), c.expected);
  }
  // The intra DC is part of the sum: a DC-only block of even DC gets 1 at 63.
  bench.Feed(
      "101 100"
      "10");  // luma size 3, differential 4
  bench.dc = DcPredictors();
  bench.Decoder().DecodeMpeg2IntraBlock(0, bench.dc);
  EXPECT_EQ(Actual(bench.Block(0)), Expected({{0, 32}, {63, 1}}));
}

// --- DC prediction, precision, chroma blocks and scans

TEST_P(CoefficientsTest, IntraDcAccumulatesThePredictorAndScalesByPrecision) {
  for (int precision = 0; precision < 4; ++precision) {
    SCOPED_TRACE(precision);
    bench.headers.intra_dc_precision = static_cast<uint8_t>(precision);
    // Two luma blocks of DC size 3 (code 101): field 101 is +5, field 011 is 3 - 7 = -4.
    bench.Feed(std::string("101 101") + kEobZero + "101 011" + kEobZero);
    bench.dc = DcPredictors();
    bench.Decoder().DecodeMpeg2IntraBlock(0, bench.dc);
    EXPECT_EQ(bench.Block(0)[0], 5 << (3 - precision));
    bench.Decoder().DecodeMpeg2IntraBlock(1, bench.dc);
    EXPECT_EQ(bench.Block(1)[0], 1 << (3 - precision));
    EXPECT_EQ(bench.dc.y, 1);
    EXPECT_EQ(bench.Marker(), kMarker);
  }
}

TEST_P(CoefficientsTest, Mpeg1DcPredictorsAndDPictures) {
  // Luma differential -1 (size 1, field 0), then Cb +2 (size 2, field 10), then Cr -3 (size 2, 00).
  bench.Feed(std::string("00 0") + kEobZero + "10 10" + kEobZero + "10 00" + kEobZero);
  bench.dc = {10, 20, 30};
  bench.Decoder().DecodeMpeg1IntraBlock(3, bench.dc);
  bench.Decoder().DecodeMpeg1IntraBlock(4, bench.dc);
  bench.Decoder().DecodeMpeg1IntraBlock(5, bench.dc);
  EXPECT_EQ(bench.dc.y, 9);
  EXPECT_EQ(bench.dc.cb, 22);
  EXPECT_EQ(bench.dc.cr, 27);
  EXPECT_EQ(bench.Block(3)[0], 72);
  EXPECT_EQ(bench.Block(4)[0], 176);
  EXPECT_EQ(bench.Block(5)[0], 216);
  EXPECT_EQ(bench.Marker(), kMarker);

  // A D picture block holds only its DC: no AC code or end of block is read.
  bench.headers.picture_coding_type = 4;
  bench.Feed("101 110");
  bench.dc = DcPredictors();
  bench.Decoder().DecodeMpeg1IntraBlock(0, bench.dc);
  EXPECT_EQ(Actual(bench.Block(0)), Expected({{0, 48}}));
  EXPECT_EQ(bench.Marker(), kMarker);
}

TEST_P(CoefficientsTest, Mpeg2ChromaBlocksOf422UseTheirPredictorsAndChromaMatrices) {
  bench.headers.chroma_format = 2;
  std::memset(bench.headers.chroma_intra_quantiser_matrix, 32, 64);
  std::memset(bench.headers.chroma_non_intra_quantiser_matrix, 48, 64);
  // Chroma size 1: field 1 = +1. AC run 0 level 3 after the DC.
  const std::string block = std::string("01 1") + "0010 1 0" + kEobZero;
  bench.Feed(block + block + block + block);
  bench.dc = {0, 4, 8};
  for (int b : {4, 5, 6, 7}) bench.Decoder().DecodeMpeg2IntraBlock(static_cast<uint8_t>(b), bench.dc);
  EXPECT_EQ(bench.dc.cb, 6);
  EXPECT_EQ(bench.dc.cr, 10);
  EXPECT_EQ(bench.Block(4)[0], 40);
  EXPECT_EQ(bench.Block(5)[0], 72);
  EXPECT_EQ(bench.Block(6)[0], 48);
  EXPECT_EQ(bench.Block(7)[0], 80);
  for (int b : {4, 5, 6, 7}) EXPECT_EQ(bench.Block(b)[1], 6) << b;  // (3 * 1 * 32) >> 4
  EXPECT_EQ(bench.Marker(), kMarker);

  // Non-intra chroma: ((2 * 3 + 1) * 48) >> 5 = 10; luma block 0 keeps the luma matrix: 3.
  bench.Feed(std::string("0010 1 0") + kEobZero + "0010 1 0" + kEobZero);
  bench.Decoder().DecodeMpeg2NonIntraBlock(6);
  bench.Decoder().DecodeMpeg2NonIntraBlock(0);
  EXPECT_EQ(bench.Block(6)[0], 10);
  EXPECT_EQ(bench.Block(0)[0], 3);

  // 4:2:0 chroma uses the luma matrices.
  bench.headers.chroma_format = 1;
  bench.Feed(std::string("0010 1 0") + kEobZero);
  bench.Decoder().DecodeMpeg2NonIntraBlock(4);
  EXPECT_EQ(bench.Block(4)[0], 3);
}

TEST_P(CoefficientsTest, AlternateScanAppliesToMpeg2Only) {
  bench.headers.alternate_scan = 1;
  bench.Weights(16);
  // Intra: run 1 level 1 ("011") puts coefficient n = 2 at the scan's position 2.
  bench.Feed(std::string(kLumaDcZero) + "011 0" + kEobZero);
  bench.dc = DcPredictors();
  bench.Decoder().DecodeMpeg2IntraBlock(0, bench.dc);
  EXPECT_EQ(bench.Block(0)[kAlternateScan[2]], 1);
  EXPECT_EQ(kAlternateScan[2], 16);

  bench.Weights(8);
  bench.Feed(std::string(kLumaDcZero) + "011 0" + kEobZero);
  bench.Decoder().DecodeMpeg1IntraBlock(0, bench.dc);
  EXPECT_EQ(Actual(bench.Block(0)), Expected({{zigzagScan[2], 1}}));
}

}  // namespace
}  // namespace framelift
