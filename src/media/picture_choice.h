// Judging a decoded candidate picture and the size the chosen one is given.
#pragma once
#include <cstddef>
#include <cstdint>

#include "media/display_shape.h"
#include "media/library_picture.h"
#include "media/seek_position.h"

namespace framelift::media {

// No picture, a nearly uniform one or a good one.
Candidate JudgeBitmap(const LibraryPicture& picture);

// The size the picture decoded from the `length` bytes at `stream` is given: its display aspect
// when `displayAspect`, then fitted in maxSide x maxSide unless maxSide is 0.
PictureSize TargetSize(const LibraryPicture& picture, const uint8_t* stream, size_t length, bool displayAspect,
                       uint32_t maxSide);

// The reduced decode's factors (api/reduced_picture.h), largest first, each with the fewest
// picture samples per thumbnail sample (along each axis) it needs: a reduced sample is not the
// mean of its box (the low coefficients' inverse transform), so a thumbnail sample that cuts
// through 8 x 8 blocks gets some of its neighbours' share, less the more blocks it covers. On every
// fixture (tests/media/reduced_decode_test.cpp, sizes 16 to 512) these keep the thumbnail at 36 dB
// or more RGB PSNR against the one made at full size; "the reduced picture twice the thumbnail"
// fell to 30 dB at 32 pixels.
struct ReducedStep {
  int32_t factor;
  struct {
    uint32_t num, den;
  } samplesPerSample;  // picture samples per thumbnail sample, num / den
};
constexpr ReducedStep kReducedSteps[] = {{8, {64, 1}}, {4, {16, 1}}, {2, {15, 2}}};
// Narrower pictures are decoded at full size: at thumbnails of 16 to 32 samples their reduced
// pictures fell below 35 dB, and their full decode costs little.
constexpr uint16_t kSmallestReducedWidth = 352;

// The factor (1, 2, 4 or 8) the first picture of the stream may be decoded at for a thumbnail
// fitted in maxSide x maxSide (TargetSize's size): the largest that divides the picture's size
// and has its samples per thumbnail sample; 1 when maxSide is 0 or the stream has no sequence
// header.
int32_t ReducedFactor(const uint8_t* stream, size_t length, bool displayAspect, uint32_t maxSide);

// The display-aspect size of the facts of a decode whose picture is shown at `width` x `height`
// (the decoded size, or a container's display window inside it).
PictureSize DisplaySizeOfFacts(const FrameliftPlanesResult& facts, uint32_t width, uint32_t height);

}  // namespace framelift::media
