// Resizing pictures for thumbnails, in integer arithmetic.
#pragma once
#include <cstdint>

#include "media/display_shape.h"
#include "media/image.h"

namespace framelift::media {

// The largest size of the same shape as `size` that fits in limit x limit, rounded to the nearest
// sample and at least 1 x 1. A size that already fits is returned unchanged: thumbnails are never
// enlarged.
PictureSize FitWithin(PictureSize size, uint32_t limit);

// Resamples `source` to width x height (both at least 1): an area average along an axis that
// shrinks, linear interpolation between sample centres along one that grows. The result is RGB
// whatever the order of the source's samples. Returns false when memory runs out.
bool Resize(const RgbView& source, uint32_t width, uint32_t height, RgbImage& result);

}  // namespace framelift::media
