// Seeded random streams that follow the syntax: valid headers with random, often extreme, parameters
// (field and frame pictures, 4:2:2 and 4:4:4, odd sizes, f_code 0 and 15, quantiser matrices of 255,
// intra_dc_precision 3, reserved picture types, later sequence headers that change the size, the
// chroma format or the syntax) and macroblocks built from the code tables, so that decoding runs
// deep into prediction and reconstruction instead of stopping at the first damaged code. Every call
// must return (the sanitizer build checks each access), and the result must not depend on what the
// heap held before.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "api/both_loops.h"
#include "framelift.h"
#include "support/bit_writer.h"
#include "support/header_writer.h"
#include "support/soiled_heap.h"
#include "support/test_files.h"

namespace framelift_test {
namespace {

// Codes of the tables in tests/data/vlc_tables.txt: bits ('s' is the sign bit) and first value.
struct TableCode {
  std::string bits;
  int value;
};
using CodeTables = std::map<std::string, std::vector<TableCode>>;

CodeTables LoadCodeTables() {
  std::vector<uint8_t> bytes;
  EXPECT_TRUE(ReadFile(DataPath("vlc_tables.txt"), bytes));
  CodeTables tables;
  std::string table;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = start;
    while (end < bytes.size() && bytes[end] != '\n') ++end;
    const std::string line(bytes.begin() + start, bytes.begin() + end);
    start = end + 1;
    if (line.rfind("table ", 0) == 0) {
      table = line.substr(6, line.find(' ', 6) - 6);
      continue;
    }
    if (line.empty() || line[0] == '#') continue;
    // The code runs up to the first double space; the value follows.
    const size_t gap = line.find("  ");
    if (gap == std::string::npos) continue;
    std::string bits;
    for (size_t i = 0; i < gap; ++i)
      if (line[i] != ' ') bits += line[i];
    tables[table].push_back({bits, std::atoi(line.c_str() + line.find_first_not_of(' ', gap))});
  }
  return tables;
}

class StreamBuilder {
 public:
  StreamBuilder(const CodeTables& tables, uint32_t seed) : tables_(tables), state_(seed * 2654435761u + 1) {}

  std::vector<uint8_t> Build();

 private:
  struct Sequence {
    bool mpeg2;
    int width, height, chroma, progressive;
  };
  struct Picture {
    int type, structure, fCode[2][2], mpeg1FCode[2], framePred, concealment, intraVlc;
  };

  uint32_t Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return state_;
  }
  int Below(int n) { return n <= 0 ? 0 : static_cast<int>(Next() % static_cast<uint32_t>(n)); }
  bool Chance(int percent) { return Below(100) < percent; }

  void Put(const std::string& bits, int sign) {
    for (char c : bits) w_.Bits(c == 's' ? sign : c - '0', 1);
  }
  const TableCode& Any(const char* table) {
    const std::vector<TableCode>& codes = tables_.at(table);
    return codes[Below(static_cast<int>(codes.size()))];
  }

  void SequenceHeaders(const Sequence& s);
  void PictureHeaders(const Sequence& s, Picture& p, int temporalReference);
  void Macroblock(const Sequence& s, const Picture& p);
  void Vector(bool dualPrime);
  void Block(const Sequence& s, const Picture& p, bool intra, bool luma);

  const CodeTables& tables_;
  uint32_t state_;
  BitWriter w_;
  uint8_t matrix_[64] = {};
};

void StreamBuilder::SequenceHeaders(const Sequence& s) {
  SequenceHeaderParams h;
  h.horizontal_size = static_cast<uint16_t>(s.width & 0xFFF);
  h.vertical_size = static_cast<uint16_t>(s.height & 0xFFF);
  if (Chance(20)) h.intraMatrix = matrix_;
  if (Chance(20)) h.nonIntraMatrix = matrix_;
  WriteSequenceHeader(w_, h);
  if (!s.mpeg2) return;
  SequenceExtensionParams e;
  e.progressive_sequence = static_cast<uint8_t>(s.progressive);
  e.chroma_format = static_cast<uint8_t>(s.chroma);
  WriteSequenceExtension(w_, e);
  if (Chance(30)) {
    SequenceDisplayExtensionParams d;
    d.matrix_coefficients = static_cast<uint8_t>(Below(256));
    WriteSequenceDisplayExtension(w_, d);
  }
}

void StreamBuilder::PictureHeaders(const Sequence& s, Picture& p, int temporalReference) {
  const int types[] = {1, 2, 3, 4, 0, 5, 7};
  p.type = Chance(90) ? 1 + Below(3) : types[Below(7)];
  p.structure = s.mpeg2 ? (Chance(50) ? 3 : 1 + Below(2)) : 3;
  if (s.mpeg2 && Chance(3)) p.structure = 0;
  for (auto& direction : p.fCode)
    for (int& f : direction) f = Chance(10) ? 15 : (Chance(5) ? 0 : 1 + Below(9));
  for (int& f : p.mpeg1FCode) f = Chance(5) ? 0 : 1 + Below(7);
  p.framePred = Below(2);
  p.concealment = Chance(20);
  p.intraVlc = Below(2);

  PictureHeaderParams h;
  h.picture_coding_type = static_cast<uint8_t>(p.type);
  h.temporal_reference = static_cast<uint16_t>(temporalReference);
  h.forward_f_code = static_cast<uint8_t>(s.mpeg2 ? 7 : p.mpeg1FCode[0]);
  h.backward_f_code = static_cast<uint8_t>(s.mpeg2 ? 7 : p.mpeg1FCode[1]);
  h.full_pel_forward_vector = static_cast<uint8_t>(s.mpeg2 ? 0 : Below(2));
  h.full_pel_backward_vector = static_cast<uint8_t>(s.mpeg2 ? 0 : Below(2));
  WritePictureHeader(w_, h);
  if (!s.mpeg2 && !Chance(5)) return;  // now and then an MPEG-1 picture carries one anyway
  PictureCodingExtensionParams e;
  for (int d = 0; d < 2; ++d)
    for (int t = 0; t < 2; ++t) e.f_code[d][t] = static_cast<uint8_t>(p.fCode[d][t]);
  e.intra_dc_precision = static_cast<uint8_t>(Below(4));
  e.picture_structure = static_cast<uint8_t>(p.structure);
  e.top_field_first = static_cast<uint8_t>(Below(2));
  e.frame_pred_frame_dct = static_cast<uint8_t>(p.framePred);
  e.concealment_motion_vectors = static_cast<uint8_t>(p.concealment);
  e.q_scale_type = static_cast<uint8_t>(Below(2));
  e.intra_vlc_format = static_cast<uint8_t>(p.intraVlc);
  e.alternate_scan = static_cast<uint8_t>(Below(2));
  e.progressive_frame = static_cast<uint8_t>(Below(2));
  WritePictureCodingExtension(w_, e);
  if (Chance(20)) {
    QuantMatrixExtensionParams q;
    if (Chance(50)) q.intraMatrix = matrix_;
    if (Chance(50)) q.nonIntraMatrix = matrix_;
    if (Chance(50)) q.chromaIntraMatrix = matrix_;
    if (Chance(50)) q.chromaNonIntraMatrix = matrix_;
    WriteQuantMatrixExtension(w_, q);
  }
}

// motion_code (Table B-10, often the extremes +-16), a residual and, for dual prime, dmvector
// (Table B-11), for both components. The residual is one bit whatever r_size is, so the vectors
// drift out of step with the syntax now and then, as in a damaged stream.
void StreamBuilder::Vector(bool dualPrime) {
  for (int component = 0; component < 2; ++component) {
    int code = Chance(40) ? 0 : Below(33) - 16;
    if (Chance(10)) code = Chance(50) ? 16 : -16;
    if (code == 0) {
      w_.Code("1");
    } else {
      for (const TableCode& c : tables_.at("B-10"))
        if (c.value == (code < 0 ? -code : code)) Put(c.bits, code < 0 ? 1 : 0);
      w_.Bits(static_cast<uint32_t>(Below(2)), 1);
    }
    if (dualPrime) Put(Any("B-11").bits, 0);
  }
}

// A DC difference (Tables B-12, B-13) and run/level pairs, mostly escapes with extreme levels.
void StreamBuilder::Block(const Sequence& s, const Picture& p, bool intra, bool luma) {
  if (intra) {
    const TableCode& size = Any(luma ? "B-12" : "B-13");
    Put(size.bits, 0);
    if (size.value > 0) w_.Bits(Next() & ((1u << size.value) - 1), size.value);
    if (!s.mpeg2 && p.type == 4) return;
  }
  const bool tableOne = intra && s.mpeg2 && p.intraVlc != 0;
  int n = intra ? 1 : 0;
  const int pairs = Chance(5) ? 70 : Below(8);
  for (int k = 0; k < pairs; ++k) {
    const int run = Chance(70) ? Below(3) : Below(64);
    if (n + run >= 64 && !Chance(3)) break;  // now and then a run past the end of the block
    if (run == 0 && Chance(30)) {
      Put(n == 0 && !intra ? "1s" : (tableOne ? "10s" : "11s"), Below(2));
    } else {
      w_.Code("000001").Bits(static_cast<uint32_t>(run), 6);
      if (s.mpeg2) {
        int level = Chance(30) ? (Chance(50) ? 2047 : 4096 - 2047) : 1 + Below(4094);
        if ((level & 2047) == 0) level = 1;
        w_.Bits(static_cast<uint32_t>(level), 12);
      } else if (Chance(20)) {
        w_.Bits(0, 8).Bits(static_cast<uint32_t>(128 + Below(128)), 8);
      } else if (Chance(10)) {
        w_.Bits(128, 8).Bits(static_cast<uint32_t>(1 + Below(127)), 8);
      } else {
        w_.Bits(static_cast<uint32_t>(1 + Below(127)), 8);
      }
    }
    n += run + 1;
  }
  w_.Code(tableOne ? "0110" : "10");
}

void StreamBuilder::Macroblock(const Sequence& s, const Picture& p) {
  const bool frame = p.structure == 3;
  // macroblock_type codes and their flags (1 intra, 2 pattern, 4 backward, 8 forward, 16 quant).
  static const char* const kP[] = {"1", "01", "001", "00011", "00010", "00001", "000001"};
  static const int kPFlags[] = {10, 2, 8, 1, 26, 18, 17};
  static const char* const kB[] = {"10",    "11",    "010",    "011",    "0010",  "0011",
                                   "00011", "00010", "000011", "000010", "000001"};
  static const int kBFlags[] = {12, 14, 4, 6, 8, 10, 1, 30, 26, 22, 17};
  int type = 1;
  if (p.type == 1) {
    type = Chance(50) ? 1 : 17;
    w_.Code(type == 1 ? "1" : "01");
  } else if (p.type == 2) {
    const int i = Below(7);
    w_.Code(kP[i]);
    type = kPFlags[i];
  } else if (p.type == 3) {
    const int i = Below(11);
    w_.Code(kB[i]);
    type = kBFlags[i];
  } else {
    w_.Code("1");
  }

  int motionType = 0;
  if (s.mpeg2) {
    if ((type & 12) != 0) {
      motionType = frame && p.framePred != 0 ? 2 : (Chance(90) ? 1 + Below(3) : 0);
      if (!(frame && p.framePred != 0)) w_.Bits(static_cast<uint32_t>(motionType), 2);
    } else if ((type & 1) != 0 && p.concealment != 0) {
      motionType = frame ? 2 : 1;
    }
    if (frame && p.framePred == 0 && (type & 3) != 0) w_.Bits(static_cast<uint32_t>(Below(2)), 1);
  }
  if ((type & 16) != 0) w_.Bits(static_cast<uint32_t>(Chance(20) ? 31 : Below(32)), 5);

  const bool concealment = s.mpeg2 && (type & 1) != 0 && p.concealment != 0;
  for (int direction = 0; direction < 2; ++direction) {
    const bool present = direction == 0 ? (type & 8) != 0 || concealment : (type & 4) != 0;
    if (!present) continue;
    if (!s.mpeg2) {
      Vector(false);
      continue;
    }
    const bool two = frame ? motionType == 1 : motionType == 2;
    const bool fieldFormat = frame ? motionType != 2 : true;
    const bool dualPrime = motionType == 3 && direction == 0;
    if (two || (fieldFormat && !dualPrime)) w_.Bits(static_cast<uint32_t>(Below(2)), 1);
    Vector(dualPrime);
    if (two) {
      w_.Bits(static_cast<uint32_t>(Below(2)), 1);
      Vector(false);
    }
  }
  if (concealment) w_.Bits(1, 1);

  const int blocks = s.chroma == 1 ? 6 : (s.chroma == 2 ? 8 : 12);
  int pattern = 0;
  if ((type & 2) != 0) {
    const TableCode& cbp = Any("B-9");
    Put(cbp.bits, 0);
    pattern = cbp.value;
    if (s.chroma == 2) {
      const int extra = Below(4);
      w_.Bits(static_cast<uint32_t>(extra), 2);
      pattern = pattern << 2 | extra;
    } else if (s.chroma == 3) {
      const int extra = Below(64);
      w_.Bits(static_cast<uint32_t>(extra), 6);
      pattern = pattern << 6 | extra;
    }
  } else if ((type & 1) != 0) {
    pattern = (1 << blocks) - 1;
  }
  for (int i = 0; i < blocks; ++i)
    if (((pattern >> (blocks - 1 - i)) & 1) != 0) Block(s, p, (type & 1) != 0, i < 4);
  if (p.type == 4) w_.Bits(1, 1);  // end_of_macroblock
}

std::vector<uint8_t> StreamBuilder::Build() {
  for (uint8_t& m : matrix_) m = static_cast<uint8_t>(Chance(50) ? 255 : 1 + Below(255));
  Sequence first;
  first.mpeg2 = Chance(75);
  first.width = 1 + Below(80);
  first.height = 1 + Below(80);
  first.chroma = first.mpeg2 ? 1 + Below(3) : 1;
  first.progressive = first.mpeg2 ? Below(2) : 1;
  SequenceHeaders(first);
  // The syntax the slices are written in: a later sequence header may or may not change it.
  Sequence current = first;
  const int pictures = 1 + Below(6);
  for (int picture = 0; picture < pictures; ++picture) {
    if (picture > 0 && Chance(10)) {
      Sequence later = first;
      later.width = 1 + Below(96);
      later.height = 1 + Below(96);
      if (Chance(50)) later.mpeg2 = !later.mpeg2;
      later.chroma = 1 + Below(3);
      later.progressive = Below(2);
      SequenceHeaders(later);
      if (Chance(50)) current = later;
    }
    if (Chance(15)) WriteGopHeader(w_);
    Picture p;
    PictureHeaders(current, p, picture);

    const int mbWidth = (current.width + 15) / 16;
    const int mbHeight = !current.mpeg2 || current.progressive != 0 ? (current.height + 15) / 16
                                                                     : 2 * ((current.height + 31) / 32);
    int rows = p.structure == 3 ? mbHeight : (mbHeight + 1) / 2;
    if (Chance(5)) rows += 2;
    for (int row = 0; row < rows; ++row) {
      w_.StartCode(0x100 + static_cast<uint32_t>(Chance(3) ? 1 + Below(175) : row + 1));
      w_.Bits(static_cast<uint32_t>(Chance(20) ? 31 : Below(32)), 5);
      if (Chance(10)) {
        w_.Bits(1, 1).Bits(static_cast<uint32_t>(Below(2)), 1).Bits(0, 7);  // intra_slice_flag
      }
      w_.Bits(0, 1);
      const int macroblocks = Chance(10) ? 1 + Below(2 * mbWidth) : mbWidth;
      for (int m = 0; m < macroblocks; ++m) {
        if (m > 0 && Chance(15)) {
          Put(Any("B-1").bits, 0);  // an increment, an escape or stuffing
        } else {
          w_.Code("1");
        }
        Macroblock(current, p);
      }
    }
  }
  if (Chance(70)) WriteSequenceEnd(w_);
  std::vector<uint8_t> bytes = w_.bytes();
  if (Chance(5)) bytes.resize(bytes.size() - static_cast<size_t>(Below(static_cast<int>(bytes.size() / 2))));
  return bytes;
}

// null, or the returned block's bytes.
std::vector<uint8_t> Call(const std::vector<uint8_t>& stream, bool* bitmap) {
  const std::vector<uint8_t> input = HostBuffer(stream);
  void* block = FrameliftEx(input.data(), static_cast<uint32_t>(stream.size()), nullptr);
  *bitmap = block != nullptr;
  std::vector<uint8_t> bytes;
  if (block != nullptr) {
    const uint8_t* data = static_cast<const uint8_t*>(GlobalLock(block));
    bytes.assign(data, data + GlobalSize(block));
    GlobalFree(block);
  }
  return bytes;
}

TEST(SyntaxAwareStreams, EveryCallReturnsAndDependsOnlyOnTheInput) {
  const CodeTables tables = LoadCodeTables();
  ASSERT_EQ(tables.count("B-9"), 1u);
  int bitmaps = 0;
  int fellBack = 0;  // calls the planned loop handed to the full loop
  for (uint32_t seed = 1; seed <= 1500; ++seed) {
    const std::vector<uint8_t> stream = StreamBuilder(tables, seed).Build();
    bool first = false;
    SoilHeap(0xA5);
    const std::vector<uint8_t> a = Call(stream, &first);
    bitmaps += first ? 1 : 0;
    {
      ScopedGrabMode full(framelift::GrabMode::kFullLoop);
      bool fullBitmap = false;
      EXPECT_TRUE(Call(stream, &fullBitmap) == a && fullBitmap == first)
          << "seed " << seed << ": the planned loop and the full loop differ";
    }
    fellBack += GrabReportOf(stream).fellBack ? 1 : 0;
    if (seed % 10 != 0) continue;
    bool second = false;
    SoilHeap(0x5A);
    const std::vector<uint8_t> b = Call(stream, &second);
    EXPECT_EQ(first, second) << "seed " << seed;
    EXPECT_TRUE(a == b) << "seed " << seed << ": the bitmap depends on stale heap contents";
  }
  // Most of these streams still hold a decodable picture; a generator that only made garbage would
  // test nothing beyond the headers.
  EXPECT_GT(bitmaps, 1000);
  // Some damaged pictures leave macroblocks unwritten over pictures outside the decode set in ways
  // that three decode passes do not settle: the plan hands those calls over to the full loop, which
  // gives the same.
  EXPECT_GT(fellBack, 0);
}

}  // namespace
}  // namespace framelift_test
