// Motion vectors of CPictureDecoder: motion_code and dmvector (Tables B-10, B-11), the vector
// predictors (ISO/IEC 13818-2 7.6.3.1-7.6.3.3, ISO/IEC 11172-2 2.4.4.2) and dual-prime vectors (7.6.3.6).
#include "decode/macroblock_codes.h"
#include "decode/picture_decoder.h"
#include "decode/tables/lookup_tables.h"
#include "decode/tables/motion_tables.h"
#include "syntax/video_headers.h"

namespace framelift {

namespace {

constexpr int kMaxRSize = 14;  // f_code 15

// f_code 0 is forbidden; a damaged stream that carries it decodes as f_code 1, so that no shift
// or bit count below is negative.
inline int BoundRSize(int rSize) { return rSize < 0 ? 0 : (rSize > kMaxRSize ? kMaxRSize : rSize); }

// (k * v + (v > 0)) >> 1 of 7.6.3.6, with an arithmetic shift.
inline int ScaleDualPrime(int v, int k) { return (k * v + (v > 0 ? 1 : 0)) >> 1; }

// Table B-11 dmvector from a 2-bit peek.
FRAMELIFT_ALWAYS_INLINE int32_t ReadDmvector(CSliceReader& in) {
  const MotionVlc& e = kDmvector[in.ShowFewBits(2) & 3];
  in.FlushBits(e.length);
  return e.value;
}

// 7.6.3.1: the reconstructed component wraps into [-limit, limit - 1].
FRAMELIFT_ALWAYS_INLINE void MotionComponent(int16_t& predictor, int rSize, int motionCode, int residual,
                                             int fullSample) {
  rSize = BoundRSize(rSize);
  const int limit = 16 << rSize;
  int v = fullSample != 0 ? predictor >> 1 : predictor;
  if (motionCode > 0) {
    v += residual + ((motionCode - 1) << rSize) + 1;
    if (v >= limit) v -= 2 * limit;
  } else if (motionCode < 0) {
    v -= ((-motionCode - 1) << rSize) + residual + 1;
    if (v < -limit) v += 2 * limit;
  }
  predictor = static_cast<int16_t>(fullSample != 0 ? v * 2 : v);
}

// 6.2.5.2.1 motion_vector(r, s); MPEG-1 macroblocks read it through MotionVector, with the full-sample
// flag. The new vector goes to `predictor` and, unless null, to `alsoTo`. It is kept in registers
// meanwhile rather than copied back from `predictor` right after its two 16-bit stores (that copy
// held about a fifth of MotionVectors' samples in a profile of the default build).
FRAMELIFT_ALWAYS_INLINE void ReadMotionVector(CPictureDecoder& d, int16_t predictor[2], int16_t* alsoTo,
                                              int8_t dmvector[2], int hRSize, int vRSize, int dualPrime,
                                              int mvScale, int fullSample) {
  CSliceReader& in = d.sliceReader;
  hRSize = BoundRSize(hRSize);
  vRSize = BoundRSize(vRSize);
  int16_t x = predictor[0];
  int16_t y = predictor[1];

  bool fault = false;
  int code = ReadMotionCode(in, fault);
  int residual = hRSize != 0 && code != 0 ? static_cast<int>(in.GetBits(static_cast<uint8_t>(hRSize))) : 0;
  MotionComponent(x, hRSize, code, residual, fullSample);
  if (dualPrime != 0) dmvector[0] = static_cast<int8_t>(ReadDmvector(in));

  code = ReadMotionCode(in, fault);
  residual = vRSize != 0 && code != 0 ? static_cast<int>(in.GetBits(static_cast<uint8_t>(vRSize))) : 0;
  // 7.6.3.1: a field vector of a frame picture is predicted in field units; its predictor is kept
  // in frame units (doubled).
  if (mvScale != 0) y = static_cast<int16_t>(y >> 1);
  MotionComponent(y, vRSize, code, residual, fullSample);
  if (mvScale != 0) y = static_cast<int16_t>(y * 2);
  if (dualPrime != 0) dmvector[1] = static_cast<int8_t>(ReadDmvector(in));
  predictor[0] = x;
  predictor[1] = y;
  if (alsoTo != nullptr) {
    alsoTo[0] = x;
    alsoTo[1] = y;
  }
  if (fault) d.faultFlag = 1;
}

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
  CSliceReader& in = sliceReader;
  if (motionVectorCount == 1) {
    if (mvFormat == 0 && dualPrime == 0) {
      motionVerticalFieldSelect[0][s] = in.GetFewBits(1);
      motionVerticalFieldSelect[1][s] = motionVerticalFieldSelect[0][s];
    }
    // 7.6.3.3: both predictors of the direction take the single vector.
    ReadMotionVector(*this, pmv[0][s], pmv[1][s], dmvector, hRSize, vRSize, dualPrime, mvScale, 0);
  } else {
    motionVerticalFieldSelect[0][s] = in.GetFewBits(1);
    ReadMotionVector(*this, pmv[0][s], nullptr, dmvector, hRSize, vRSize, dualPrime, mvScale, 0);
    motionVerticalFieldSelect[1][s] = in.GetFewBits(1);
    ReadMotionVector(*this, pmv[1][s], nullptr, dmvector, hRSize, vRSize, dualPrime, mvScale, 0);
  }
}

void CPictureDecoder::MotionVector(int16_t predictor[2], int8_t dmvector[2], int hRSize, int vRSize,
                                   int dualPrime, int mvScale, int fullSample) {
  ReadMotionVector(*this, predictor, nullptr, dmvector, hRSize, vRSize, dualPrime, mvScale, fullSample);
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
