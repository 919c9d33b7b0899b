// Finding the cut after the first N pictures of a stream.
#include "stream_cut.h"

#include "start_code.h"

namespace framelift_cli {

namespace {

constexpr uint8_t kPictureCodingExtensionId = 8;   // Table 6-2
constexpr uint8_t kFramePicture = 3;                // Table 6-14, picture_structure

// Follows which pictures are the first field of a field pair (ISO/IEC 13818-2 6.1.1.4).
class FieldPairs {
 public:
  // Called once per picture, with its picture_structure (3 for a frame, as in MPEG-1).
  // A field that follows a first field completes the pair; any other field starts one.
  void Add(uint8_t pictureStructure) {
    const bool field = pictureStructure != kFramePicture && pictureStructure != 0;
    lastIsFirstField_ = field && !lastIsFirstField_;
  }
  bool LastIsFirstField() const { return lastIsFirstField_; }

 private:
  bool lastIsFirstField_ = false;  // also: the next field would be the second of a pair
};

}  // namespace

size_t CutBeforePicture(const uint8_t* data, size_t size, int maxPictures) {
  if (data == nullptr || maxPictures < 1) return size;
  int pictures = 0;            // picture start codes seen so far
  size_t lastPictureStart = 0;  // offset of the start code of picture number `pictures`
  uint8_t structure = kFramePicture;
  bool beforeSlices = false;    // between a picture header and its first slice
  FieldPairs pairs;
  for (size_t at = FindStartCode(data, size, 0); at < size; at = FindStartCode(data, size, at + 3)) {
    const uint8_t code = data[at + 3];
    if (code == kPictureStartCode) {
      if (pictures > 0) pairs.Add(structure);
      if (pictures == maxPictures) return pairs.LastIsFirstField() && pictures > 1 ? lastPictureStart : at;
      ++pictures;
      lastPictureStart = at;
      structure = kFramePicture;
      beforeSlices = true;
    } else if (code >= kFirstSliceCode && code <= kLastSliceCode) {
      beforeSlices = false;
    } else if (code == kExtensionStartCode && beforeSlices && at + 6 < size &&
               (data[at + 4] >> 4) == kPictureCodingExtensionId) {
      // 6.2.3.1: identifier (4 bits), four f_codes (16), intra_dc_precision (2), picture_structure (2).
      structure = data[at + 6] & 3;
    }
  }
  return size;
}

}  // namespace framelift_cli
