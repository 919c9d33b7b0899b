// The picture in the pixels the caller asked for: RGB24 or BGRA32 rows at the target size (scaled
// from the library's bitmap when the size differs), or the Y, Cb and Cr planes at the coded size,
// in memory from the caller's allocator or from malloc.
#pragma once
#include <cstdint>

#include "framelift_media.h"
#include "media/display_shape.h"
#include "media/library_picture.h"

namespace framelift::media {

struct PixelRequest {
  int32_t format = FRAMELIFT_PIXELS_RGB24;
  PictureSize size;  // RGB24 and BGRA32
  FrameliftAllocateFn allocate = nullptr;
  void* allocateOpaque = nullptr;
};

struct PixelResult {
  uint8_t* pixels = nullptr;
  bool owned = false;  // from malloc: FrameliftImageFree frees it
  int32_t width = 0, height = 0, stride = 0;
  int32_t chromaWidth = 0, chromaHeight = 0;
};

// FRAMELIFT_MEDIA_OK, or FRAMELIFT_MEDIA_NO_MEMORY (nothing allocated is left behind).
int32_t WritePixels(const LibraryPicture& picture, const PixelRequest& request, PixelResult& result);

}  // namespace framelift::media
