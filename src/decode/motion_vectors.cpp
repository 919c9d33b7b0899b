// Motion vectors of CPictureDecoder: motion_code and dmvector (Tables B-10, B-11), the vector
// predictors (ISO/IEC 13818-2 7.6.3.1-7.6.3.3, ISO/IEC 11172-2 2.4.4.2) and dual-prime vectors (7.6.3.6).
// The readers are the inline ones of motion_vector_reader.h that the macroblock header uses.
#include "decode/macroblock_codes.h"
#include "decode/motion_vector_reader.h"
#include "decode/picture_decoder.h"
#include "decode/tables/lookup_tables.h"
#include "decode/tables/motion_tables.h"
#include "syntax/video_headers.h"

namespace framelift {

namespace {

// (k * v + (v > 0)) >> 1 of 7.6.3.6, with an arithmetic shift.
inline int ScaleDualPrime(int v, int k) { return (k * v + (v > 0 ? 1 : 0)) >> 1; }

}  // namespace

int32_t CPictureDecoder::GetMotionCode() {
  bool fault = false;
  const int32_t code = ReadMotionCode(sliceReader, fault);
  if (fault) faultFlag = 1;
  return code;
}

int32_t CPictureDecoder::GetDmvector() { return ReadDmvector(sliceReader); }

// 6.2.5.2 motion_vectors(s).
void CPictureDecoder::MotionVectors(int8_t dmvector[2], uint8_t motionVerticalFieldSelect[2][2], int s,
                                    int motionVectorCount, int mvFormat, int hRSize, int vRSize,
                                    int dualPrime, int mvScale) {
  bool fault = false;
  ReadMotionVectors(sliceReader, pmv, dmvector, motionVerticalFieldSelect, s, motionVectorCount, mvFormat, hRSize,
                    vRSize, dualPrime, mvScale, fault);
  if (fault) faultFlag = 1;
}

void CPictureDecoder::MotionVector(int16_t predictor[2], int8_t dmvector[2], int hRSize, int vRSize,
                                   int dualPrime, int mvScale, int fullSample) {
  bool fault = false;
  ReadMotionVector(sliceReader, predictor, nullptr, dmvector, hRSize, vRSize, dualPrime, mvScale, fullSample,
                   fault);
  if (fault) faultFlag = 1;
}

void CPictureDecoder::DecodeMotionComponent(int16_t& predictor, int rSize, int motionCode, int residual,
                                            int fullSample) {
  MotionComponent(predictor, rSize, motionCode, residual, fullSample);
}

// 7.6.3.6 Dual prime additional arithmetic. out: the first derived vector (x, y), then the second;
// only the first is defined for field pictures.
void CPictureDecoder::DualPrimeVectors(int16_t out[4], const int8_t dmvector[2], int mx, int my) {
  const VideoHeaders& h = *headers[0];
  const int dx = dmvector[0];
  const int dy = dmvector[1];
  if (h.picture_structure == kFramePicture) {
    // Top field from the bottom reference field, then bottom field from the top reference field.
    // The vector spans two fields; the opposite-parity references lie 1 and 3 fields away, in
    // display order, so it is scaled by 1/2 and 3/2.
    const int first = h.top_field_first != 0 ? 1 : 3;
    const int second = h.top_field_first != 0 ? 3 : 1;
    out[0] = static_cast<int16_t>(ScaleDualPrime(mx, first) + dx);
    out[1] = static_cast<int16_t>(ScaleDualPrime(my, first) + dy - 1);
    out[2] = static_cast<int16_t>(ScaleDualPrime(mx, second) + dx);
    out[3] = static_cast<int16_t>(ScaleDualPrime(my, second) + dy + 1);
  } else {
    // Vertical correction: the bottom reference field lies half a line below a top
    // field (-1), the top reference field half a line above a bottom field (+1).
    out[0] = static_cast<int16_t>(ScaleDualPrime(mx, 1) + dx);
    out[1] = static_cast<int16_t>(ScaleDualPrime(my, 1) + dy + (h.picture_structure == kBottomField ? 1 : -1));
    out[2] = out[0];
    out[3] = out[1];
  }
}

}  // namespace framelift
