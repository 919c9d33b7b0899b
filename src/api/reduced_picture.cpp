// The first picture of a stream decoded at 1/2, 1/4 or 1/8 of its size (reduced_picture.h).
#include "api/reduced_picture.h"

#include <cstring>
#include <optional>

#include "api/grab_facts.h"
#include "api/grab_report.h"
#include "api/video_decoder.h"
#include "decode/picture_store.h"
#include "output/dib_headers.h"
#include "platform/allocation.h"
#include "syntax/picture_coding.h"
#include "syntax/video_headers.h"

namespace framelift {

namespace {

// The picture decoder's reduced mode for the life of the scope: 1/2^shift, planes of `widths`
// samples per line.
class ReducedModeScope {
 public:
  ReducedModeScope(CPictureDecoder& d, int shift, const uint16_t widths[3]) : d_(d) {
    ReducedTarget target;
    target.shift = static_cast<uint8_t>(shift);
    target.pitch[0] = widths[0];
    target.pitch[1] = widths[1];
    d.SetReducedTarget(target);
  }
  ~ReducedModeScope() { d_.SetReducedTarget(ReducedTarget{}); }
  ReducedModeScope(const ReducedModeScope&) = delete;
  ReducedModeScope& operator=(const ReducedModeScope&) = delete;

 private:
  CPictureDecoder& d_;
};

// Reduced planes of one geometry, filled with black (what a macroblock no slice reconstructs
// shows, as at full size).
struct Planes {
  std::unique_ptr<uint8_t[]> plane[3];
  uint16_t width[3] = {};
  uint16_t height[3] = {};

  bool Allocate(const CPictureDecoder& d, int shift) {
    const uint16_t widths[3] = {d.Store().lumaWidth, d.Store().chromaWidth, d.Store().chromaWidth};
    const uint16_t heights[3] = {d.Store().lumaHeight, d.Store().chromaHeight, d.Store().chromaHeight};
    for (int p = 0; p < 3; ++p) {
      width[p] = static_cast<uint16_t>(widths[p] >> shift);
      height[p] = static_cast<uint16_t>(heights[p] >> shift);
      const size_t size = size_t{width[p]} * height[p];
      plane[p] = NewArray<uint8_t>(size);
      if (plane[p] == nullptr) return false;
      std::memset(plane[p].get(), p == 0 ? kBlackLuma : kBlackChroma, size);
    }
    return true;
  }
};

// Points the decoder's reduced planes at the line where the current picture starts.
void PlaceReducedPicture(CPictureDecoder& d, const VideoHeaders& h, Planes& planes) {
  const bool bottom = h.picture_structure == kBottomField;
  ReducedTarget target = d.Reduced();
  for (int p = 0; p < 3; ++p) target.frame[p] = planes.plane[p].get() + (bottom ? planes.width[p] : 0);
  d.SetReducedTarget(target);
}

// Decodes the current picture, into `planes` when the decoder is in reduced mode; adds its
// macroblock counts to `picture`'s.
StatusCode DecodeOnePicture(CVideoDecoder& decoder, Planes& planes, ReducedPicture& picture) {
  CPictureDecoder& d = decoder.pictureDecoder;
  if (d.Reduced().shift != 0) {
    PlaceReducedPicture(d, *decoder.Headers(0), planes);
    // The full-size store is not written in reduced mode: no deferred black fill for it.
    d.Store().DropDeferredFill();
  }
  const StatusCode result = decoder.DecodePicture();
  picture.macroblocksDecoded += d.MacroblocksDecoded();
  picture.macroblocksInPicture += d.MacroblocksInPicture();
  return result < 0 ? result : kOk;
}

// The intra field pair the decoder stands on, at 1/2^shift of its size into `reduced`.
StatusCode DecodeFieldPair(CVideoDecoder& decoder, int shift, Planes& reduced, ReducedPicture& picture) {
  CPictureDecoder& d = decoder.pictureDecoder;
  const VideoHeaders& h = *decoder.Headers(0);
  // A field's reduced lines are means over lines of that field only, while a frame's box spans
  // both fields: the pair is reconstructed at half the factor (at full size for factor 2), where
  // a frame box's lines of both fields lie in 2 x 2 samples, and their means are the picture.
  const int fieldShift = shift - 1;
  Planes fields;
  if (fieldShift > 0 && !fields.Allocate(d, fieldShift)) return kNoMemory;
  {
    std::optional<ReducedModeScope> mode;
    if (fieldShift > 0) mode.emplace(d, fieldShift, fields.width);
    StatusCode result = DecodeOnePicture(decoder, fields, picture);
    if (result != kOk) return result;
    // The second field must follow, and be intra too.
    result = decoder.NextPicture();
    if (result != kOk || *decoder.secondFieldFlags[0] == 0) return result < 0 ? result : kUnsupported;
    if (h.picture_coding_type != kIntraCoded) return kUnsupported;
    result = DecodeOnePicture(decoder, fields, picture);
    if (result != kOk) return result;
  }
  for (int p = 0; p < 3; ++p) {
    const uint8_t* const source = fieldShift > 0 ? fields.plane[p].get() : d.OutputPlane(p);
    const int sourcePitch = fieldShift > 0 ? fields.width[p] : (p == 0 ? d.Store().lumaWidth : d.Store().chromaWidth);
    if (source == nullptr) return kInvalid;
    MeanOfBoxes2x2(source, sourcePitch, reduced.plane[p].get(), reduced.width[p], reduced.width[p], reduced.height[p]);
  }
  return kOk;
}

}  // namespace

StatusCode DecodeReducedIntra(const uint8_t* stream, int32_t length, int32_t factor, ReducedPicture& picture,
                              uint8_t matrixWhenUnsignalled) noexcept {
  picture = ReducedPicture();
  const int shift = factor == 2 ? 1 : factor == 4 ? 2 : factor == 8 ? 3 : 0;
  if (shift == 0 || stream == nullptr || length < 0) return kInvalid;
  std::unique_ptr<CVideoDecoder> decoder = NewObject<CVideoDecoder>();
  if (decoder == nullptr) return kNoMemory;
  StatusCode result = decoder->Open(stream, length, grabRingSize);
  if (result != kOk) return result;
  const VideoHeaders& h = *decoder->Headers(0);
  CPictureDecoder& d = decoder->pictureDecoder;
  if (h.picture_coding_type != kIntraCoded) return kUnsupported;
  const uint8_t structure = h.picture_structure;

  picture.factor = factor;
  picture.info.horizontalSize = d.CodedHorizontalSize();
  picture.info.verticalSize = d.CodedVerticalSize();
  picture.info.aspectRatio = h.aspect_ratio_information;
  picture.info.chromaFormat = d.CodedChromaFormat();
  picture.info.isMpeg2 = d.IsMpeg2();
  picture.info.pictureStructure = structure;
  picture.info.pictureTypes[0] = 'I';
  RecordSequenceFacts(h, picture.facts);
  Planes reduced;
  if (!reduced.Allocate(d, shift)) return kNoMemory;

  if (structure == kFramePicture) {
    const ReducedModeScope mode(d, shift, reduced.width);
    result = DecodeOnePicture(*decoder, reduced, picture);
    if (result != kOk) return result;
  } else {
    result = DecodeFieldPair(*decoder, shift, reduced, picture);
    if (result != kOk) return result;
    picture.info.pictureTypes[1] = 'I';
  }
  for (int p = 0; p < 3; ++p) {
    picture.planes[p] = std::move(reduced.plane[p]);
    picture.planeWidth[p] = reduced.width[p];
    picture.planeHeight[p] = reduced.height[p];
  }
  picture.info.progressiveFrame = h.progressive_frame;

  // Room for the largest bitmap the reduced geometry can give.
  const uint32_t rowStride = (uint32_t{picture.planeWidth[0]} * 3 + 3) & ~3u;
  const size_t dibBytes = kInfoHeaderBytes + size_t{rowStride} * picture.planeHeight[0];
  picture.dib = NewPageBlock(dibBytes);
  if (picture.dib == nullptr) return kNoMemory;
  d.BitmapSize(&picture.fullWidth, &picture.fullHeight);
  uint8_t* const planes[3] = {picture.planes[0].get(), picture.planes[1].get(), picture.planes[2].get()};
  const ReducedModeScope mode(d, shift, picture.planeWidth);
  picture.dibSize = d.ConvertReducedPicture(picture.dib.get(), &picture.width, &picture.height, planes, matrixWhenUnsignalled);
  if (picture.dibSize == 0) return d.Status() < 0 ? d.Status() : kInvalid;
  picture.facts.width = d.CodedHorizontalSize();
  picture.facts.height = d.CodedVerticalSize();
  picture.facts.picturesDecoded = structure == kFramePicture ? 1 : 2;
  std::memcpy(picture.facts.pictureTypes, picture.info.pictureTypes, sizeof picture.info.pictureTypes);
  picture.facts.matrixCoefficients = ConversionMatrix(h.matrix_coefficients, matrixWhenUnsignalled);
  return kOk;
}

}  // namespace framelift
