// The output stage of a picture reconstructed at 1/2^reducedShift of its size: the same chroma
// up-sampling, colour conversion and bitmap rows as the full-size picture's (dib_writer.cpp), run
// over the reduced planes with the geometry divided by the factor.
#include "decode/picture_decoder.h"
#include "output/colour_tables.h"
#include "syntax/video_headers.h"

namespace framelift {

namespace {

// The decoder's geometry, replaced by the reduced one for the life of the scope, and the chroma
// siting of the reduced planes. A reduced sample is the mean of a box, so a reduced chroma sample
// sits midway between the two reduced luma samples its box spans, whatever the full picture's
// siting, within 1/(2 x factor) of a reduced sample: the midway (ISO/IEC 11172-2) horizontal filter
// applies, and the frame's vertical filter, since every reduced line holds both fields.
class ReducedGeometryScope {
 public:
  explicit ReducedGeometryScope(CPictureDecoder& d)
      : d_(d), lumaWidth_(d.lumaWidth), lumaHeight_(d.lumaHeight), chromaWidth_(d.chromaWidth),
        chromaHeight_(d.chromaHeight), horizontal_(d.codedHorizontalSize), vertical_(d.codedVerticalSize),
        isMpeg2_(d.isMpeg2[0]), progressiveFrame_(d.headers[0]->progressive_frame) {
    d.isMpeg2[0] = 0;
    d.headers[0]->progressive_frame = 1;
    const int shift = d.reducedShift;
    d.lumaWidth = static_cast<uint16_t>(lumaWidth_ >> shift);
    d.lumaHeight = static_cast<uint16_t>(lumaHeight_ >> shift);
    d.chromaWidth = static_cast<uint16_t>(chromaWidth_ >> shift);
    d.chromaHeight = static_cast<uint16_t>(chromaHeight_ >> shift);
    // Rounded up, so that the reduced picture covers the whole picture: the last box may reach into
    // the macroblock padding the stores hold beyond it.
    d.codedHorizontalSize = static_cast<uint16_t>((horizontal_ + (1 << shift) - 1) >> shift);
    d.codedVerticalSize = static_cast<uint16_t>((vertical_ + (1 << shift) - 1) >> shift);
  }
  ~ReducedGeometryScope() {
    d_.lumaWidth = lumaWidth_;
    d_.lumaHeight = lumaHeight_;
    d_.chromaWidth = chromaWidth_;
    d_.chromaHeight = chromaHeight_;
    d_.codedHorizontalSize = horizontal_;
    d_.codedVerticalSize = vertical_;
    d_.isMpeg2[0] = isMpeg2_;
    d_.headers[0]->progressive_frame = progressiveFrame_;
  }
  ReducedGeometryScope(const ReducedGeometryScope&) = delete;
  ReducedGeometryScope& operator=(const ReducedGeometryScope&) = delete;

 private:
  CPictureDecoder& d_;
  const uint16_t lumaWidth_, lumaHeight_, chromaWidth_, chromaHeight_, horizontal_, vertical_;
  const uint8_t isMpeg2_, progressiveFrame_;
};

}  // namespace

int32_t CPictureDecoder::ConvertReducedPicture(uint8_t* dib, uint16_t* width, uint16_t* height,
                                               uint8_t* const planes[3], uint8_t matrixWhenUnsignalled) {
  if (reducedShift < 1 || reducedShift > 3 || headers[0] == nullptr) {
    status = kInvalid;
    return 0;
  }
  const ReducedGeometryScope reduced(*this);
  return ConvertPicture(nullptr, dib, width, height, planes, matrixWhenUnsignalled);
}

}  // namespace framelift
