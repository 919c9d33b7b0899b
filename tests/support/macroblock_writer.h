// Writers for the macroblock layer of test streams (ISO/IEC 13818-2 6.2.5, 6.2.6): intra DC
// differentials against a running predictor, motion codes, dmvectors and vector components coded
// against their predictors. The slice-level writers live in decode/slice_bench.h.
#pragma once
#include <vector>

#include "support/bit_writer.h"

namespace framelift_test {

// Table B-12 (luma) or B-13 (chroma) dct_dc_size code, then dct_dc_differential (7.2.1).
void WriteDcDifferential(BitWriter& w, bool chroma, int differential);

// Table B-10 motion_code (-16..16) with its sign bit.
void WriteMotionCode(BitWriter& w, int value);

// Table B-11 dmvector (-1, 0 or 1).
void WriteDmvector(BitWriter& w, int value);

// One vector component with f_code 1 (r_size 0, no motion_residual): codes `value` (-16..15 half
// samples) against `predictor` with the wrap of 7.6.3.1, then sets the predictor to `value`.
void WriteVectorComponent(BitWriter& w, int& predictor, int value);

// DC predictors of one slice with intra_dc_precision 0, kept as sample values: 128 after the reset
// of 7.2.1, then the value of the component's last block.
struct DcPredictorState {
  int y = 128, cb = 128, cr = 128;
};

// The blocks of an intra macroblock in which every block is flat: block i comes out as the sample
// value values[i] (block order of 6.1.3.4: 0-3 luma, then Cb and Cr alternately). Each block is its
// DC differential against `pred`, followed by end_of_block (Table B-14 "10") unless `dcOnly` (the
// blocks of an ISO/IEC 11172-2 D picture).
void WriteFlatIntraBlocks(BitWriter& w, const std::vector<int>& values, DcPredictorState& pred,
                          bool dcOnly = false);

}  // namespace framelift_test
