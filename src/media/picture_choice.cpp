// Judging candidates and sizing the picture chosen.
#include "media/picture_choice.h"

#include <vector>

#include "media/scale.h"
#include "media/sequence_peek.h"

namespace framelift::media {

Candidate JudgeBitmap(const LibraryPicture& picture) {
  if (!picture.ok) return Candidate::kNoPicture;
  // Luma of every fourth sample of every fourth row.
  const RgbView view = picture.View();
  const size_t width = (view.width + 3) / 4;
  const size_t height = (view.height + 3) / 4;
  std::vector<uint8_t> luma;
  luma.reserve(width * height);
  const int blue = view.bgr ? 0 : 2;
  for (uint32_t y = 0; y < view.height; y += 4) {
    const uint8_t* row = view.top + view.stride * static_cast<ptrdiff_t>(y);
    for (uint32_t x = 0; x < view.width; x += 4) {
      const uint8_t* p = row + 3 * size_t{x};
      luma.push_back(static_cast<uint8_t>((29 * p[blue] + 150 * p[1] + 77 * p[2 - blue]) >> 8));
    }
  }
  return NearlyUniform(luma.data(), width, height, width, 1) ? Candidate::kUniform : Candidate::kGood;
}

PictureSize TargetSize(const LibraryPicture& picture, const uint8_t* stream, size_t length, bool displayAspect,
                       uint32_t maxSide) {
  PictureSize size{picture.Width(), picture.Height()};
  if (displayAspect) {
    const SequencePeek peek = PeekSequence(stream, length);
    AspectInput aspect;
    aspect.width = picture.Width();
    aspect.height = picture.Height();
    const int16_t code = picture.decode->aspectRatioInformation;
    aspect.aspectRatioInformation = code >= 0 ? static_cast<uint8_t>(code & 15) : peek.aspectRatioInformation;
    aspect.isMpeg2 = peek.isMpeg2;
    aspect.displayHorizontalSize = peek.displayHorizontalSize;
    aspect.displayVerticalSize = peek.displayVerticalSize;
    size = DisplayAspectSize(aspect);
  }
  if (maxSide != 0) size = FitWithin(size, maxSide);
  return size;
}

PictureSize DisplaySizeOfFacts(const FrameliftPlanesResult& facts, uint32_t width, uint32_t height) {
  AspectInput aspect;
  aspect.width = width;
  aspect.height = height;
  aspect.aspectRatioInformation = facts.aspectRatioInformation;
  aspect.isMpeg2 = facts.isMpeg2 != 0;
  aspect.displayHorizontalSize = facts.displayHorizontalSize;
  aspect.displayVerticalSize = facts.displayVerticalSize;
  return DisplayAspectSize(aspect);
}

}  // namespace framelift::media
