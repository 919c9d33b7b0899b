// The one door from the media layer to the decoder: a stream in memory decoded as FrameliftEx
// decodes it, giving in one pass the library's bitmap, the facts FrameliftPlanes reports and, when
// asked, the planes. The media layer sees none of the decoder's state.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

#include "framelift.h"
#include "platform/allocation.h"
#include "status.h"

namespace framelift {

struct MediaDecode {
  // The facts of the call (sizes, codes, pictures decoded, the reason when there is no picture);
  // its plane pointers and block stay null.
  FrameliftPlanesResult facts{};
  int16_t aspectRatioInformation = -1;  // as FrameliftEx reports it: -1 until the stream is open
  // The packed bitmap FrameliftEx returns (BITMAPINFOHEADER, bottom-up BGR rows padded to 4 bytes).
  PageBlock dib;  // a large one of kept pages, which a later call takes again without faulting them in
  size_t dibSize = 0;
  uint16_t width = 0, height = 0;
  // The size of the bitmap at full size: width x height, unless the bitmap is reduced.
  uint16_t pictureWidth = 0, pictureHeight = 0;
  // With `planes`: Y, then Cb, then Cr, each cropped to the picture, rows of the plane's width.
  std::unique_ptr<uint8_t[]> planes;
  size_t planesSize = 0;
  // The macroblocks the decoder reconstructed in the last picture it decoded (for a field pair, the
  // second field), and the macroblocks that picture holds: fewer written when slices were lost (a
  // file cut mid-picture, lost packets), the rest of the store then shows an older picture.
  uint32_t macroblocksWritten = 0;
  uint32_t macroblocksInPicture = 0;
  bool Complete() const { return macroblocksWritten >= macroblocksInPicture; }
};

// Decodes `length` bytes (fewer than 2^31). Returns true with a picture; false with the reason in
// out.facts (out of memory included). Never throws.
// `matrixWhenUnsignalled`: the matrix_coefficients code (ISO/IEC 13818-2 Table 6-9) the bitmap is
// converted with when the stream signals none (the decoder's 0: an MPEG-2 stream without a colour
// description); 0 converts as FrameliftEx does. out.facts.matrixCoefficients is the code used.
bool DecodeForMedia(const uint8_t* stream, uint32_t length, const int32_t* cancelFlag, bool planes,
                    uint8_t matrixWhenUnsignalled, MediaDecode& out) noexcept;

// The first picture of the stream at 1/factor of its size (factor 2, 4 or 8; api/reduced_picture.h),
// for a stream that holds just that picture: `out` is then what DecodeForMedia gives, but with the
// reduced bitmap (dib, dibSize, width, height: the picture's size divided by the factor, rounded
// up, which may cover a few samples more or less than pictureWidth x pictureHeight; the macroblock
// counts are both fields' for a field pair). Returns kOk; kUnsupported when the picture is not
// intra throughout; otherwise the reduced decode's status, and the caller decodes at full size, which gives the
// reason. Never throws.
// `matrixWhenUnsignalled` as for DecodeForMedia.
StatusCode DecodeReducedForMedia(const uint8_t* stream, uint32_t length, int32_t factor, uint8_t matrixWhenUnsignalled,
                                 MediaDecode& out) noexcept;

}  // namespace framelift
