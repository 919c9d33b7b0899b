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

// The display-aspect size of the facts of a decode whose picture is shown at `width` x `height`
// (the decoded size, or a container's display window inside it).
PictureSize DisplaySizeOfFacts(const FrameliftPlanesResult& facts, uint32_t width, uint32_t height);

}  // namespace framelift::media
