// Cutting a long stream so that the library, which decodes at most 30 pictures, sees a whole
// last picture: the cut falls on a picture start code (00 00 01 00).
#pragma once
#include <cstddef>
#include <cstdint>

#include "api/grab_report.h"
#include "framelift_media.h"
#include "syntax/picture_coding.h"

namespace framelift::media {

// The library refuses a stream that still holds a picture after this many decoded pictures; the
// public header states the same limit in its own words.
constexpr int kLibraryMaxPictures = maxPictures;
static_assert(FRAMELIFT_MEDIA_MAX_PICTURES == kLibraryMaxPictures, "the public limit is the library's");

// Finds the cut while the stream grows: Scan is called with the whole stream so far each time
// more bytes have been appended, and resumes where the previous call stopped.
class PictureCutter {
 public:
  explicit PictureCutter(int maxPictures) : maxPictures_(maxPictures) {}
  // Cuts after the first intra frame instead (an I frame picture, or a field pair whose first
  // field is an I field), or after `maxPictures` pictures when none comes first.
  void StopAtFirstIntraFrame() { firstIntraFrame_ = true; }
  // Returns the cut once it is known (it no longer depends on bytes still to come), else `size`.
  // `data` must start with the bytes given to the previous calls.
  size_t Scan(const uint8_t* data, size_t size);
  bool Found() const { return found_; }

 private:
  int maxPictures_;
  bool found_ = false;
  size_t cut_ = 0;
  size_t resume_ = 0;           // where the start-code search continues
  int pictures_ = 0;            // picture start codes seen so far
  size_t lastPictureStart_ = 0;  // offset of the start code of picture number `pictures_`
  uint8_t structure_ = kFramePicture;  // picture_structure of that picture
  bool beforeSlices_ = false;   // between a picture header and its first slice
  bool lastIsFirstField_ = false;
  bool firstIntraFrame_ = false;
  uint8_t type_ = 0;              // picture_coding_type of picture number `pictures_`
  bool firstFieldIntra_ = false;  // the first field of the pair being completed is an I field
};

// Returns how many leading bytes of the stream hold its first `maxPictures` pictures: the offset
// of the picture start code of picture maxPictures + 1, or `size` when the stream has no more than
// `maxPictures` pictures (or `maxPictures` < 1). Field pictures count one each, as the library
// counts them; a cut that would end on the first field of a frame is moved back to the start of
// that field, so that the last picture decoded is a complete frame (unless it is the only one).
size_t CutBeforePicture(const uint8_t* data, size_t size, int maxPictures);

}  // namespace framelift::media
