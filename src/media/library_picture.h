// The last picture of a stream, decoded as the library's bitmap call decodes it, with the facts of
// the call and, when asked, its planes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

#include "api/media_decode.h"
#include "media/display_window.h"
#include "media/image.h"

namespace framelift::media {

struct LibraryPicture {
  bool ok = false;
  std::shared_ptr<MediaDecode> decode;  // the facts always; the bitmap (and planes) when ok
  DisplayWindow window;                 // the part of the decoded picture shown (Whole(): all of it)
  int32_t factor = 1;                   // the bitmap is the picture at 1/factor of its size (no window)

  const char* Reason() const { return decode ? decode->facts.reason : "out of memory"; }
  // The size shown: the window's, else the decoded size (of the bitmap, reduced or not).
  uint32_t Width() const { return !decode ? 0 : window.Whole() ? decode->width : window.width; }
  uint32_t Height() const { return !decode ? 0 : window.Whole() ? decode->height : window.height; }
  // The size shown at full size: Width() x Height(), unless the bitmap is reduced.
  uint32_t PictureWidth() const { return factor == 1 || !decode ? Width() : decode->pictureWidth; }
  uint32_t PictureHeight() const { return factor == 1 || !decode ? Height() : decode->pictureHeight; }
  // The bitmap's bottom-up BGR rows inside the window, seen top to bottom.
  RgbView View() const;
  // Shows only `shown` of the picture from now on, when it lies inside the decoded picture.
  void Crop(const DisplayWindow& shown);
};

// Decodes `size` bytes of stream; `planes` asks for the Y, Cb and Cr planes too. A stream that
// signals no colour matrix is converted with MatrixWhenUnsignalled's, which the facts report.
LibraryPicture DecodeWithLibrary(const uint8_t* stream, size_t size, const int32_t* cancelFlag, bool planes);

// The first picture of `size` bytes of stream at 1/factor of its size (2, 4 or 8), when the
// stream holds just that picture and it is intra throughout; otherwise `ok` is false and the
// caller decodes at full size (which gives the status and the reason of a damaged picture). A
// factor whose bitmap would not cover exactly the full-size bitmap's samples (an odd reduced line
// or column dropped) gives way to the next smaller one.
LibraryPicture DecodeReducedWithLibrary(const uint8_t* stream, size_t size, int32_t factor);

}  // namespace framelift::media
