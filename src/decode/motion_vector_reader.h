// motion_vectors(s) and motion_vector(r, s) of ISO/IEC 13818-2 6.2.5.2 (ISO/IEC 11172-2 2.4.2.7 for
// MPEG-1) read inline into the vector predictors: motion_code (Table B-10), motion_residual and
// dmvector (Table B-11), with the predictor arithmetic of 7.6.3.1. The macroblock header reads
// them through a view of the slice reader (SliceBitsView) or the reader itself (`Bits`); the members of
// motion_vectors.cpp wrap them.
#pragma once
#include <cstdint>

#include "decode/macroblock_codes.h"
#include "decode/tables/motion_tables.h"

namespace framelift {

constexpr int kMaxRSize = 14;  // f_code 15

// f_code 0 is forbidden; a damaged stream that carries it decodes as f_code 1, so that no shift
// or bit count below is negative.
inline int BoundRSize(int rSize) { return rSize < 0 ? 0 : (rSize > kMaxRSize ? kMaxRSize : rSize); }

// Table B-11 dmvector from a 2-bit peek.
template <typename Bits>
FRAMELIFT_ALWAYS_INLINE int32_t ReadDmvector(Bits& in) {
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

// 6.2.5.2.1 motion_vector(r, s); MPEG-1 macroblocks read it with the full-sample flag. The new
// vector goes to `predictor` and, unless null, to `alsoTo`. It is kept in registers meanwhile
// rather than copied back from `predictor` right after its two 16-bit stores, a copy that waited on
// those stores (docs/performance_notes.md). An invalid motion_code sets `fault`.
template <typename Bits>
FRAMELIFT_ALWAYS_INLINE void ReadMotionVector(Bits& in, int16_t predictor[2], int16_t* alsoTo, int8_t dmvector[2],
                                              int hRSize, int vRSize, int dualPrime, int mvScale, int fullSample,
                                              bool& fault) {
  hRSize = BoundRSize(hRSize);
  vRSize = BoundRSize(vRSize);
  int16_t x = predictor[0];
  int16_t y = predictor[1];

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
}

// 6.2.5.2 motion_vectors(s) of an MPEG-2 macroblock into pmv[.][s]; `fault` as above.
template <typename Bits>
FRAMELIFT_ALWAYS_INLINE void ReadMotionVectors(Bits& in, int16_t pmv[2][2][2], int8_t dmvector[2],
                                               uint8_t motionVerticalFieldSelect[2][2], int s,
                                               int motionVectorCount, int mvFormat, int hRSize, int vRSize,
                                               int dualPrime, int mvScale, bool& fault) {
  if (motionVectorCount == 1) {
    if (mvFormat == 0 && dualPrime == 0) {
      motionVerticalFieldSelect[0][s] = in.GetFewBits(1);
      motionVerticalFieldSelect[1][s] = motionVerticalFieldSelect[0][s];
    }
    // 7.6.3.3: both predictors of the direction take the single vector.
    ReadMotionVector(in, pmv[0][s], pmv[1][s], dmvector, hRSize, vRSize, dualPrime, mvScale, 0, fault);
  } else {
    motionVerticalFieldSelect[0][s] = in.GetFewBits(1);
    ReadMotionVector(in, pmv[0][s], nullptr, dmvector, hRSize, vRSize, dualPrime, mvScale, 0, fault);
    motionVerticalFieldSelect[1][s] = in.GetFewBits(1);
    ReadMotionVector(in, pmv[1][s], nullptr, dmvector, hRSize, vRSize, dualPrime, mvScale, 0, fault);
  }
}

}  // namespace framelift
