// The colour matrix a picture is converted with when its stream signals none, as players choose it.
#pragma once
#include <cstdint>

namespace framelift::media {

// An MPEG-2 stream without a colour description signals no matrix; ISO/IEC 13818-2 6.3.6 then
// takes code 1 (ITU-R BT.709), which FrameliftEx keeps. Players, and ffmpeg's converters, use the
// BT.601 coefficients for standard-definition pictures instead, which their encoders (DVD, DVB,
// D-10) assumed: pictures narrower than 1280 samples and at most 608 lines high (D-10's 720 x 608
// included) get code 5 (the BT.601 row MPEG-1 streams use), larger ones code 1.
// Returns the matrix_coefficients code for a picture of horizontal_size x vertical_size.
uint8_t MatrixWhenUnsignalled(uint32_t width, uint32_t height);

}  // namespace framelift::media
