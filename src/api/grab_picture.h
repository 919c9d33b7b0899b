// The bitmap entry: one grab (grab_loop.h) and the packed bitmap written into the host's block.
#pragma once
#include <cstdint>

namespace framelift {

constexpr uint8_t dibFormatWithHeaders = 5; // WriteDib format code: 24-bit bitmap with headers
constexpr int32_t kFileHeaderSize = 14;     // the BITMAPFILEHEADER, which the host does not receive

// The whole grab: returns the GMEM_FIXED global block the host receives (a packed DIB: the
// bitmap without its 14-byte file header, then zero spare bytes up to grabBufferSize - 14 bytes,
// grabBufferSize = (horizontal_size + 2) x (vertical_size + 2) x 3 + 4096), or null. `aspectRatio`,
// when not null, receives aspect_ratio_information once the stream is open. `cancelFlag` may be null.
void* GrabPicture(const uint8_t* stream, int32_t length, const int32_t* cancelFlag, int16_t* aspectRatio);

}  // namespace framelift
