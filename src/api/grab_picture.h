// The bitmap entry: one grab (grab_loop.h) and the packed bitmap written into the host's block.
#pragma once
#include <cstdint>

#include "output/dib_headers.h"

namespace framelift {

// The block the host receives for a picture of this size: grabBufferSize = (horizontal_size + 2)
// x (vertical_size + 2) x 3 + 4096, less the file header it does not receive. At most
// (4095 + 2) x (16383 + 2) x 3 + 4096 for MPEG-2 sizes: fits in 32 bits.
constexpr int32_t GrabBlockSize(uint16_t horizontalSize, uint16_t verticalSize) {
  return (int32_t{horizontalSize} + 2) * (int32_t{verticalSize} + 2) * 3 + 4096 - kFileHeaderBytes;
}

// The whole grab: returns the GMEM_FIXED global block the host receives (a packed DIB: the
// bitmap without its 14-byte file header, then zero spare bytes up to GrabBlockSize), or null.
// `aspectRatio`, when not null, receives aspect_ratio_information once the stream is open.
// `cancelFlag` may be null.
void* GrabPicture(const uint8_t* stream, int32_t length, const int32_t* cancelFlag, int16_t* aspectRatio);

}  // namespace framelift
