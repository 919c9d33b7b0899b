// Y'CbCr to RGB coefficients of the bitmap writer, one row per matrix_coefficients code.
#pragma once
#include <cstdint>

#include "dsp/colour_coefficients.h"

namespace framelift {

constexpr int kYuvToRgbRows = 8;

// Indexed by matrix_coefficients 0..7 (ISO/IEC 13818-2 Table 6-9).
extern const YuvToRgbCoefficients yuvToRgbTable[kYuvToRgbRows];

// The row for a matrix_coefficients code. Codes 8..255 are reserved and have no row; they get the
// row of code 1 (ITU-R BT.709), whose values row 0 repeats for MPEG-2 streams without a colour
// description (matrix_coefficients keeps its reset value 0).
inline const YuvToRgbCoefficients& YuvToRgbRow(uint8_t matrixCoefficients) {
  return yuvToRgbTable[matrixCoefficients < kYuvToRgbRows ? matrixCoefficients : 1];
}

// A caller's choice of the code that stands in for matrix_coefficients 0 (a stream that signals no
// matrix); kMatrixAsSignalled keeps the row of code 0 that the bitmap calls convert with.
constexpr uint8_t kMatrixAsSignalled = 0;

// The matrix_coefficients code a picture is converted with: the stream's, or `whenUnsignalled` in
// place of 0 when the caller gave one.
inline uint8_t ConversionMatrix(uint8_t matrixCoefficients, uint8_t whenUnsignalled) {
  return matrixCoefficients == 0 && whenUnsignalled != kMatrixAsSignalled ? whenUnsignalled : matrixCoefficients;
}

}  // namespace framelift
