// Writers for the macroblock layer of test streams.
#include "support/macroblock_writer.h"

namespace framelift_test {

namespace {

// Table B-12 dct_dc_size_luminance and Table B-13 dct_dc_size_chrominance, by size 0..11.
const char* const kDcSizeLuma[12] = {"100",     "00",       "01",        "101",
                                     "110",     "1110",     "11110",     "111110",
                                     "1111110", "11111110", "111111110", "111111111"};
const char* const kDcSizeChroma[12] = {"00",      "01",       "10",        "110",
                                       "1110",    "11110",    "111110",    "1111110",
                                       "11111110", "111111110", "1111111110", "1111111111"};

// Table B-10 motion_code by magnitude, without the sign bit.
const char* const kMotionCodes[17] = {
    "1",            "01",           "001",          "0001",         "0000 11",      "0000 101",
    "0000 100",     "0000 011",     "0000 0101 1",  "0000 0101 0",  "0000 0100 1",  "0000 0100 01",
    "0000 0100 00", "0000 0011 11", "0000 0011 10", "0000 0011 01", "0000 0011 00",
};

}  // namespace

void WriteDcDifferential(BitWriter& w, bool chroma, int differential) {
  const int magnitude = differential < 0 ? -differential : differential;
  int size = 0;
  while ((magnitude >> size) != 0) ++size;
  w.Code(chroma ? kDcSizeChroma[size] : kDcSizeLuma[size]);
  if (size == 0) return;
  // A negative differential is sent as its value plus 2^size - 1 (the leading bit then reads 0).
  const int bits = differential > 0 ? differential : differential + (1 << size) - 1;
  w.Bits(static_cast<uint32_t>(bits), size);
}

void WriteMotionCode(BitWriter& w, int value) {
  const int magnitude = value < 0 ? -value : value;
  w.Code(kMotionCodes[magnitude]);
  if (value != 0) w.Bits(value < 0 ? 1 : 0, 1);
}

void WriteDmvector(BitWriter& w, int value) { w.Code(value == 0 ? "0" : (value > 0 ? "10" : "11")); }

void WriteVectorComponent(BitWriter& w, int& predictor, int value) {
  // With r_size 0 the decoded vector is predictor + motion_code, wrapped into [-16, 15].
  int code = value - predictor;
  if (code > 16) code -= 32;
  if (code < -16) code += 32;
  WriteMotionCode(w, code);
  predictor = value;
}

void WriteFlatIntraBlocks(BitWriter& w, const std::vector<int>& values, DcPredictorState& pred,
                          bool dcOnly) {
  for (size_t i = 0; i < values.size(); ++i) {
    int& component = i < 4 ? pred.y : (i % 2 == 0 ? pred.cb : pred.cr);
    WriteDcDifferential(w, i >= 4, values[i] - component);
    component = values[i];
    if (!dcOnly) w.Code("10");  // end_of_block
  }
}

}  // namespace framelift_test
