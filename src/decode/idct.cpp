// Inverse DCT of CPictureDecoder: the blocks go through the kernel of the DSP table in use (the
// reference is dsp/idct_c.cpp, the SIMD kernels are in x86/), with the object's idctClip table.
#include "dsp/dsp_tables.h"
#include "decode/picture_decoder.h"

namespace framelift {

void CPictureDecoder::InverseDct(int16_t* block) { GetIdctDsp().inverseDct(block, idctClip); }

void CPictureDecoder::IdctRow(int16_t* row) { IdctRowC(row); }

void CPictureDecoder::IdctColumn(int16_t* column) { IdctColumnC(column, idctClip); }

}  // namespace framelift
