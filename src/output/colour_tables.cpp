// The Y'CbCr to RGB coefficient table (ISO/IEC 13818-2 Table 6-9 codes, coefficients x 65536).
#include "output/colour_tables.h"

namespace framelift {

const YuvToRgbCoefficients yuvToRgbTable[kYuvToRgbRows] = {
    // crv,    cbu,    cgu,   cgv        matrix_coefficients
    {117504, 138453, 13954, 34903},   // 0 forbidden: treated as 1
    {117504, 138453, 13954, 34903},   // 1 ITU-R BT.709
    {104597, 132201, 25675, 53279},   // 2 unspecified
    {104597, 132201, 25675, 53279},   // 3 reserved
    {104448, 132798, 24759, 53109},   // 4 FCC
    {104597, 132201, 25675, 53279},   // 5 ITU-R BT.470-2 System B, G (MPEG-1 default)
    {104597, 132201, 25675, 53279},   // 6 SMPTE 170M
    {117579, 136230, 16907, 35559},   // 7 SMPTE 240M
};

}  // namespace framelift
