// The output stage of a picture reconstructed at 1/2^reducedShift of its size: the same chroma
// up-sampling, colour conversion and bitmap rows as the full-size picture's (dib_writer.cpp), run
// over the reduced planes with the geometry divided by the factor.
#include "decode/picture_decoder.h"

namespace framelift {

namespace {

// The decoder's geometry, replaced by the reduced one for the life of the scope.
class ReducedGeometryScope {
 public:
  explicit ReducedGeometryScope(CPictureDecoder& d)
      : d_(d), lumaWidth_(d.lumaWidth), lumaHeight_(d.lumaHeight), chromaWidth_(d.chromaWidth),
        chromaHeight_(d.chromaHeight), horizontal_(d.codedHorizontalSize), vertical_(d.codedVerticalSize) {
    const int shift = d.reducedShift;
    d.lumaWidth = static_cast<uint16_t>(lumaWidth_ >> shift);
    d.lumaHeight = static_cast<uint16_t>(lumaHeight_ >> shift);
    d.chromaWidth = static_cast<uint16_t>(chromaWidth_ >> shift);
    d.chromaHeight = static_cast<uint16_t>(chromaHeight_ >> shift);
    d.codedHorizontalSize = static_cast<uint16_t>(horizontal_ >> shift);
    d.codedVerticalSize = static_cast<uint16_t>(vertical_ >> shift);
  }
  ~ReducedGeometryScope() {
    d_.lumaWidth = lumaWidth_;
    d_.lumaHeight = lumaHeight_;
    d_.chromaWidth = chromaWidth_;
    d_.chromaHeight = chromaHeight_;
    d_.codedHorizontalSize = horizontal_;
    d_.codedVerticalSize = vertical_;
  }
  ReducedGeometryScope(const ReducedGeometryScope&) = delete;
  ReducedGeometryScope& operator=(const ReducedGeometryScope&) = delete;

 private:
  CPictureDecoder& d_;
  const uint16_t lumaWidth_, lumaHeight_, chromaWidth_, chromaHeight_, horizontal_, vertical_;
};

}  // namespace

int32_t CPictureDecoder::ConvertReducedPicture(uint8_t* dib, uint16_t* width, uint16_t* height,
                                               uint8_t* const planes[3]) {
  if (reducedShift < 1 || reducedShift > 3) {
    status = kInvalid;
    return 0;
  }
  const ReducedGeometryScope reduced(*this);
  return ConvertPicture(nullptr, dib, width, height, planes);
}

}  // namespace framelift
