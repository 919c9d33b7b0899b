// The last picture of a stream, decoded as the library's bitmap call decodes it, with the facts of
// the call and, when asked, its planes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

#include "api/media_decode.h"
#include "media/image.h"

namespace framelift::media {

struct LibraryPicture {
  bool ok = false;
  std::shared_ptr<MediaDecode> decode;  // the facts always; the bitmap (and planes) when ok

  const char* Reason() const { return decode ? decode->facts.reason : "out of memory"; }
  uint32_t Width() const { return decode ? decode->width : 0; }
  uint32_t Height() const { return decode ? decode->height : 0; }
  // The bitmap's bottom-up BGR rows, seen top to bottom.
  RgbView View() const;
};

// Decodes `size` bytes of stream; `planes` asks for the Y, Cb and Cr planes too. A stream that
// signals no colour matrix is converted with MatrixWhenUnsignalled's, which the facts report.
LibraryPicture DecodeWithLibrary(const uint8_t* stream, size_t size, const int32_t* cancelFlag, bool planes);

}  // namespace framelift::media
