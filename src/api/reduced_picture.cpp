// The first picture of a stream decoded at 1/2, 1/4 or 1/8 of its size (reduced_picture.h).
#include "api/reduced_picture.h"

#include <cstring>

#include "api/grab_picture.h"
#include "api/video_decoder.h"
#include "platform/allocation.h"
#include "syntax/picture_coding.h"
#include "syntax/video_headers.h"

namespace framelift {

namespace {

constexpr uint8_t kBlackLuma = 16;  // what a macroblock no slice reconstructs shows, as at full size
constexpr uint8_t kBlackChroma = 128;
constexpr int32_t kInfoHeaderBytes = 40;

// The picture decoder's reduced mode for the life of the scope.
class ReducedModeScope {
 public:
  ReducedModeScope(CPictureDecoder& d, int shift, ReducedPicture& picture) : d_(d) {
    d.reducedShift = static_cast<uint8_t>(shift);
    d.reducedPitch[0] = picture.planeWidth[0];
    d.reducedPitch[1] = picture.planeWidth[1];
  }
  ~ReducedModeScope() {
    d_.reducedShift = 0;
    for (uint8_t*& plane : d_.reducedFrame) plane = nullptr;
    d_.reducedPitch[0] = d_.reducedPitch[1] = 0;
  }
  ReducedModeScope(const ReducedModeScope&) = delete;
  ReducedModeScope& operator=(const ReducedModeScope&) = delete;

 private:
  CPictureDecoder& d_;
};

// Points the decoder's reduced planes at the line where the current picture starts.
void PlaceReducedPicture(CPictureDecoder& d, const VideoHeaders& h, ReducedPicture& picture) {
  const bool bottom = h.picture_structure == kBottomField;
  for (int p = 0; p < 3; ++p) d.reducedFrame[p] = picture.planes[p].get() + (bottom ? picture.planeWidth[p] : 0);
}

StatusCode DecodeOnePicture(CVideoDecoder& decoder, ReducedPicture& picture) {
  PlaceReducedPicture(decoder.pictureDecoder, *decoder.Headers(0), picture);
  const StatusCode result = decoder.DecodePicture();
  return result < 0 ? result : kOk;
}

}  // namespace

StatusCode DecodeReducedIntra(const uint8_t* stream, int32_t length, int32_t factor, ReducedPicture& picture) noexcept {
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
  picture.info.horizontalSize = d.codedHorizontalSize;
  picture.info.verticalSize = d.codedVerticalSize;
  picture.info.aspectRatio = h.aspect_ratio_information;
  picture.info.chromaFormat = d.codedChromaFormat;
  picture.info.isMpeg2 = d.isMpeg2[0];
  picture.info.pictureStructure = structure;
  picture.info.pictureTypes[0] = 'I';
  const uint16_t widths[3] = {d.lumaWidth, d.chromaWidth, d.chromaWidth};
  const uint16_t heights[3] = {d.lumaHeight, d.chromaHeight, d.chromaHeight};
  for (int p = 0; p < 3; ++p) {
    picture.planeWidth[p] = static_cast<uint16_t>(widths[p] >> shift);
    picture.planeHeight[p] = static_cast<uint16_t>(heights[p] >> shift);
    const size_t size = size_t{picture.planeWidth[p]} * picture.planeHeight[p];
    picture.planes[p] = NewArray<uint8_t>(size);
    if (picture.planes[p] == nullptr) return kNoMemory;
    std::memset(picture.planes[p].get(), p == 0 ? kBlackLuma : kBlackChroma, size);
  }

  const ReducedModeScope mode(d, shift, picture);
  // The full-size store is never written: no deferred black fill for it.
  for (uint8_t*& plane : d.deferredFill) plane = nullptr;
  result = DecodeOnePicture(*decoder, picture);
  if (result != kOk) return result;
  if (structure != kFramePicture) {
    // The second field must follow, and be intra too.
    result = decoder->NextPicture();
    if (result != kOk || *decoder->secondFieldFlags[0] == 0) return result < 0 ? result : kUnsupported;
    if (h.picture_coding_type != kIntraCoded) return kUnsupported;
    for (uint8_t*& plane : d.deferredFill) plane = nullptr;
    result = DecodeOnePicture(*decoder, picture);
    if (result != kOk) return result;
    picture.info.pictureTypes[1] = 'I';
    for (int p = 0; p < 3; ++p)
      MeanOfFieldLinePairs(picture.planes[p].get(), picture.planeWidth[p], picture.planeWidth[p], picture.planeHeight[p]);
  }
  picture.info.progressiveFrame = h.progressive_frame;

  // Room for the largest bitmap the reduced geometry can give.
  const uint32_t rowStride = (uint32_t{picture.planeWidth[0]} * 3 + 3) & ~3u;
  const size_t dibBytes = kInfoHeaderBytes + size_t{rowStride} * picture.planeHeight[0];
  picture.dib = NewArray<uint8_t>(dibBytes);
  if (picture.dib == nullptr) return kNoMemory;
  uint8_t* const planes[3] = {picture.planes[0].get(), picture.planes[1].get(), picture.planes[2].get()};
  picture.dibSize = d.ConvertReducedPicture(picture.dib.get(), &picture.width, &picture.height, planes);
  if (picture.dibSize == 0) return d.status < 0 ? d.status : kInvalid;
  return kOk;
}

}  // namespace framelift
