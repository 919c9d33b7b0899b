// Judging candidates and sizing the picture chosen.
#include "media/picture_choice.h"

#include <vector>

#include "media/scale.h"
#include "media/sequence_peek.h"

namespace framelift::media {

namespace {

constexpr uint32_t kJudgeStep = 4;  // the samples judged: every fourth of every fourth row at full size

// The size a picture of `picture` samples is given (TargetSize); `aspectCode` is the decoder's
// aspect_ratio_information, or negative for the peeked one.
PictureSize SizeFor(PictureSize picture, int32_t aspectCode, const SequencePeek& peek, bool displayAspect,
                    uint32_t maxSide) {
  PictureSize size = picture;
  if (displayAspect) {
    AspectInput aspect;
    aspect.width = picture.width;
    aspect.height = picture.height;
    // A code from a decode wins over the peeked one; masking to 4 bits keeps it within 0 to 15.
    // The other sequence facts come from the peek in either case.
    aspect.aspectRatioInformation = aspectCode >= 0 ? static_cast<uint8_t>(aspectCode & 15) : peek.aspectRatioInformation;
    aspect.isMpeg2 = peek.isMpeg2;
    aspect.displayHorizontalSize = peek.displayHorizontalSize;
    aspect.displayVerticalSize = peek.displayVerticalSize;
    size = DisplayAspectSize(aspect);
  }
  // The limit comes last, so it bounds the size after its shape has been corrected; fitting first
  // could let the correction push a side past maxSide.
  if (maxSide != 0) size = FitWithin(size, maxSide);
  return size;
}

}  // namespace

// Builds a small, tightly packed luma image from a grid of samples and lets NearlyUniform decide
// on it. A failed decode returns before its bitmap is touched.
Candidate JudgeBitmap(const LibraryPicture& picture) {
  if (!picture.ok) return Candidate::kNoPicture;
  // Luma of every fourth sample of every fourth row of the picture (of a reduced bitmap, the
  // samples nearest those).
  const RgbView view = picture.View();
  // The bitmap is already reduced by the factor, so the step shrinks to match: factor 1 gives 4,
  // factor 2 gives 2, factor 4 gives 1. Factor 8 also gives 1, since a step of 0 would never end
  // the loops.
  const uint32_t step = picture.factor >= static_cast<int32_t>(kJudgeStep) ? 1 : kJudgeStep / static_cast<uint32_t>(picture.factor);
  // Rounded up to match the number of passes of the loops below: a width of 5 with step 4 reads x
  // = 0 and 4, so 2 samples.
  const size_t width = (view.width + step - 1) / step;
  const size_t height = (view.height + step - 1) / step;
  std::vector<uint8_t> luma;
  luma.reserve(width * height);
  const int blue = view.bgr ? 0 : 2;
  for (uint32_t y = 0; y < view.height; y += step) {
    const uint8_t* row = view.top + view.stride * static_cast<ptrdiff_t>(y);
    for (uint32_t x = 0; x < view.width; x += step) {
      const uint8_t* p = row + 3 * size_t{x};
      // The weights add up to 256, so the shift by 8 brings the sum back to 0 to 255; white gives
      // exactly 255.
      luma.push_back(static_cast<uint8_t>((29 * p[blue] + 150 * p[1] + 77 * p[2 - blue]) >> 8));
    }
  }
  return NearlyUniform(luma.data(), width, height, width, 1) ? Candidate::kUniform : Candidate::kGood;
}

// picture.decode is read even when displayAspect is false, so it must be set. The stream is peeked
// only when the aspect is wanted, as SizeFor ignores the peek otherwise.
PictureSize TargetSize(const LibraryPicture& picture, const uint8_t* stream, size_t length, bool displayAspect,
                       uint32_t maxSide) {
  const SequencePeek peek = displayAspect ? PeekSequence(stream, length) : SequencePeek();
  return SizeFor({picture.PictureWidth(), picture.PictureHeight()}, picture.decode->aspectRatioInformation, peek,
                 displayAspect, maxSide);
}

int32_t ReducedFactor(const uint8_t* stream, size_t length, bool displayAspect, uint32_t maxSide) {
  if (maxSide == 0) return 1;
  const SequencePeek peek = PeekSequence(stream, length);
  if (!peek.found || peek.horizontalSize < kSmallestReducedWidth || peek.verticalSize == 0) return 1;
  const PictureSize full{peek.horizontalSize, peek.verticalSize};
  // Nothing is decoded yet, so -1 makes SizeFor take the aspect code from the peek.
  const PictureSize target = SizeFor(full, -1, peek, displayAspect, maxSide);
  // The first step that passes is returned, so the table must stay ordered from the largest factor
  // down. For 640 x 480 and a target of 32 x 24, factor 8 needs 2048 samples across and fails;
  // factor 4 needs 512 x 384 and is taken. The ratios are cross-multiplied in 64 bits, which keeps
  // 15/2 exact.
  for (const ReducedStep& step : kReducedSteps) {
    const uint32_t f = static_cast<uint32_t>(step.factor);
    if (full.width % f == 0 && full.height % f == 0 &&
        uint64_t{full.width} * step.samplesPerSample.den >= uint64_t{target.width} * step.samplesPerSample.num &&
        uint64_t{full.height} * step.samplesPerSample.den >= uint64_t{target.height} * step.samplesPerSample.num)
      return step.factor;
  }
  return 1;
}

// Works from the decode's facts alone, without peeking at the stream, and applies no side limit.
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
