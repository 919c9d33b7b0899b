#include "thumbnail_bitmap.h"

#include <stdint.h>
#include <string.h>

#include "framelift_media.h"
#include "stream_reader.h"

namespace framelift::thumbnail {

HRESULT MediaFailure(int status) noexcept {
  switch (status) {
    case FRAMELIFT_MEDIA_BAD_ARGUMENT: return E_INVALIDARG;
    case FRAMELIFT_MEDIA_UNREADABLE: return HRESULT_FROM_WIN32(ERROR_READ_FAULT);
    case FRAMELIFT_MEDIA_UNSUPPORTED: return HRESULT_FROM_WIN32(ERROR_BAD_FORMAT);
    case FRAMELIFT_MEDIA_NO_PICTURE: return HRESULT_FROM_WIN32(ERROR_INVALID_DATA);
    case FRAMELIFT_MEDIA_CANCELLED: return HRESULT_FROM_WIN32(ERROR_CANCELLED);
    case FRAMELIFT_MEDIA_TOO_LARGE: return HRESULT_FROM_WIN32(ERROR_NOT_SUPPORTED);
    case FRAMELIFT_MEDIA_NO_MEMORY: return E_OUTOFMEMORY;
    case FRAMELIFT_MEDIA_TIME_BUDGET: return HRESULT_FROM_WIN32(ERROR_TIMEOUT);
    default: return E_FAIL;
  }
}

namespace {

// Frees the library's pixels on every path.
class ImageHolder {
 public:
  ImageHolder() noexcept {
    memset(&image, 0, sizeof image);
    image.struct_size = sizeof image;
  }
  ~ImageHolder() { FrameliftImageFree(&image); }
  ImageHolder(const ImageHolder&) = delete;
  ImageHolder& operator=(const ImageHolder&) = delete;

  FrameliftImage image;
};

}  // namespace

HRESULT MakeThumbnailBitmap(IStream* stream, UINT cx, HBITMAP* bitmap) noexcept {
  *bitmap = nullptr;
  if (cx == 0) return E_INVALIDARG;

  FrameliftMediaOptions options;
  FrameliftMediaThumbnailDefaults(&options, sizeof options, cx > INT32_MAX ? INT32_MAX : static_cast<int32_t>(cx));
  options.time_budget_ms = kTimeBudgetMs;
  options.pixel_format = FRAMELIFT_PIXELS_BGRA32;

  StreamReader streamReader(stream);
  const FrameliftReader reader = streamReader.Reader();
  ImageHolder holder;
  const FrameliftImage& image = holder.image;
  const int32_t status = FrameliftMediaPicture(&reader, &options, &holder.image);
  // A positive status (FRAMELIFT_MEDIA_DAMAGED: no intact picture was found) still gives the
  // picture: a thumbnail of a damaged file is shown as any other.
  if (status < 0) {
    // A stream that failed to read says more than the library's status can.
    if (FAILED(streamReader.Failure())) return streamReader.Failure();
    return MediaFailure(status);
  }
  if (image.pixels == nullptr || image.pixel_format != FRAMELIFT_PIXELS_BGRA32 || image.width <= 0 ||
      image.height <= 0 || image.stride != 4 * image.width)
    return E_UNEXPECTED;

  BITMAPINFO info;
  memset(&info, 0, sizeof info);
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = image.width;
  info.bmiHeader.biHeight = -image.height;  // top-down rows, as the library gives them
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP made = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (made == nullptr || bits == nullptr) {
    if (made != nullptr) DeleteObject(made);
    return E_OUTOFMEMORY;
  }
  // A 32-bit row is a whole number of DWORDs: the section's rows have the library's stride.
  memcpy(bits, image.pixels, static_cast<size_t>(image.stride) * static_cast<size_t>(image.height));
  *bitmap = made;
  return S_OK;
}

}  // namespace framelift::thumbnail
