// The thumbnail of a stream as the shell wants it: the library's thumbnail preset at cx, as a
// 32-bit-per-pixel top-down DIB section (B, G, R, 255 per pixel; the shell reads it as WTSAT_RGB).
#ifndef FRAMELIFT_THUMBNAIL_THUMBNAIL_BITMAP_H
#define FRAMELIFT_THUMBNAIL_THUMBNAIL_BITMAP_H

#include <objidl.h>

namespace framelift::thumbnail {

// Past this the library stops and the call fails: the shell waits for no handler longer.
inline constexpr int kTimeBudgetMs = 4000;

// Reads `stream` through IStream::Seek/Read and makes the picture's bitmap, whose long side is
// min(cx, the picture's), never enlarged, at the display aspect. On success *bitmap is the
// caller's; on failure it is null and the result says why.
HRESULT MakeThumbnailBitmap(IStream* stream, UINT cx, HBITMAP* bitmap) noexcept;

// The HRESULT of a media status of no picture (a negative status).
HRESULT MediaFailure(int status) noexcept;

}  // namespace framelift::thumbnail

#endif  // FRAMELIFT_THUMBNAIL_THUMBNAIL_BITMAP_H
