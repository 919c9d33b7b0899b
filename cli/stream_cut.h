// Cutting a long stream so that the library, which decodes at most 30 pictures, sees a whole
// last picture: the cut falls on a picture start code (00 00 01 00).
#pragma once
#include <cstddef>
#include <cstdint>

namespace framelift_cli {

// The library refuses a stream that still holds a picture after this many decoded pictures.
constexpr int kLibraryMaxPictures = 30;

// Returns how many leading bytes of the stream hold its first `maxPictures` pictures: the offset
// of the picture start code of picture maxPictures + 1, or `size` when the stream has no more than
// `maxPictures` pictures (or `maxPictures` < 1). Field pictures count one each, as the library
// counts them; a cut that would end on the first field of a frame is moved back to the start of
// that field, so that the last picture decoded is a complete frame (unless it is the only one).
size_t CutBeforePicture(const uint8_t* data, size_t size, int maxPictures);

}  // namespace framelift_cli
