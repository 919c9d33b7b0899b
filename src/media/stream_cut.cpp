// Finding the cut after the first N pictures of a stream.
#include "media/stream_cut.h"

#include "media/start_code.h"
#include "syntax/picture_coding.h"

namespace framelift::media {

size_t PictureCutter::Scan(const uint8_t* data, size_t size) {
  if (found_) return cut_;
  if (data == nullptr || maxPictures_ < 1) return size;
  size_t at = FindStartCode(data, size, resume_);
  for (; at < size; at = FindStartCode(data, size, at + 3)) {
    const uint8_t code = data[at + 3];
    if (code == kPictureStartCode) {
      // 6.2.3: temporal_reference (10 bits), then picture_coding_type (3).
      if (firstIntraFrame_ && at + 5 >= size) break;  // look again when the header is here
      if (pictures_ > 0) {
        // 6.1.1.4: a field that follows a first field completes the pair; any other field starts one.
        const bool field = structure_ != kFramePicture && structure_ != 0;
        lastIsFirstField_ = field && !lastIsFirstField_;
        if (firstIntraFrame_) {
          const bool intra = type_ == kIntraCoded;
          if (lastIsFirstField_) firstFieldIntra_ = intra;
          if (field ? !lastIsFirstField_ && firstFieldIntra_ : intra) {
            found_ = true;
            cut_ = at;
            return cut_;
          }
        }
      }
      if (pictures_ == maxPictures_) {
        found_ = true;
        cut_ = lastIsFirstField_ && pictures_ > 1 ? lastPictureStart_ : at;
        return cut_;
      }
      ++pictures_;
      lastPictureStart_ = at;
      if (firstIntraFrame_) type_ = (data[at + 5] >> 3) & 7;
      structure_ = kFramePicture;
      beforeSlices_ = true;
    } else if (code >= kFirstSliceStartCode && code <= kLastSliceStartCode) {
      beforeSlices_ = false;
    } else if (code == kExtensionStartCode && beforeSlices_) {
      if (at + 6 >= size) break;  // the extension's bytes are still to come: look again then
      // 6.2.3.1: identifier (4 bits), four f_codes (16), intra_dc_precision (2), picture_structure (2).
      if ((data[at + 4] >> 4) == kPictureCodingExtensionId) structure_ = data[at + 6] & 3;
    }
  }
  if (at < size) {
    resume_ = at;
  } else {
    resume_ = size >= 3 ? size - 3 : 0;  // a prefix may straddle the end
  }
  return size;
}

size_t CutBeforePicture(const uint8_t* data, size_t size, int maxPictures) {
  PictureCutter cutter(maxPictures);
  return cutter.Scan(data, size);
}

}  // namespace framelift::media
