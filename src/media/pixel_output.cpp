// Writing the picture's pixels.
#include "media/pixel_output.h"

#include <cstdlib>
#include <cstring>

#include "media/scale.h"

namespace framelift::media {

namespace {

// Sets owned from the choice of allocator before allocating, so owned can be true while the result
// is null; callers test the pointer.
uint8_t* Allocate(const PixelRequest& request, uint64_t size, bool& owned) {
  owned = request.allocate == nullptr;
  if (!owned) return static_cast<uint8_t*>(request.allocate(request.allocateOpaque, size));
  // A size beyond size_t is refused rather than cut short, and an empty picture asks for 1 byte,
  // so that null means failure only.
  return size > SIZE_MAX ? nullptr : static_cast<uint8_t*>(std::malloc(size != 0 ? static_cast<size_t>(size) : 1));
}

// Rows of `view` as RGB24 or BGRA32, top-down, without padding.
void WriteRows(const RgbView& view, int32_t format, uint8_t* out) {
  // Offsets of red and blue within a 3-byte input sample; green is at 1 in both orders.
  const int red = view.bgr ? 2 : 0;
  const int blue = 2 - red;
  for (uint32_t y = 0; y < view.height; ++y) {
    const uint8_t* in = view.Row(y);
    if (format == FRAMELIFT_PIXELS_RGB24) {
      for (uint32_t x = 0; x < view.width; ++x, in += 3, out += 3) {
        out[0] = in[red];
        out[1] = in[1];
        out[2] = in[blue];
      }
    } else {
      for (uint32_t x = 0; x < view.width; ++x, in += 3, out += 4) {
        out[0] = in[blue];
        out[1] = in[1];
        out[2] = in[red];
        // The input has no alpha, so each pixel is written as opaque.
        out[3] = 255;
      }
    }
  }
}

}  // namespace

// Planes are copied at their decoded size, whole or cropped to the window, and request.size is
// ignored for them; the other formats go through the RGB view, scaled if needed.
int32_t WritePixels(const LibraryPicture& picture, const PixelRequest& request, PixelResult& result) {
  result = PixelResult();
  if (request.format == FRAMELIFT_PIXELS_YUV_PLANES) {
    const FrameliftPlanesResult& facts = picture.decode->facts;
    // Without a window the three planes are already packed one after another, so a single copy
    // moves them all, and the stride is the plain width.
    if (picture.window.Whole()) {
      result.pixels = Allocate(request, picture.decode->planesSize, result.owned);
      if (result.pixels == nullptr) return FRAMELIFT_MEDIA_NO_MEMORY;
      std::memcpy(result.pixels, picture.decode->planes.get(), picture.decode->planesSize);
      result.width = facts.width;
      result.height = facts.height;
      result.stride = facts.width;
      result.chromaWidth = facts.chromaWidth;
      result.chromaHeight = facts.chromaHeight;
      return FRAMELIFT_MEDIA_OK;
    }
    // The window's part of each plane (its offsets and sizes are even, so whole chroma samples).
    const DisplayWindow& w = picture.window;
    // The subsampling is inferred from the plane sizes: 360 x 288 chroma for a 720 x 576 picture
    // gives shifts 1 and 1, 360 x 576 gives 1 and 0, and full-size chroma gives 0 and 0.
    const uint32_t shiftX = facts.chromaWidth < facts.width ? 1 : 0;
    const uint32_t shiftY = facts.chromaHeight < facts.height ? 1 : 0;
    const size_t luma = size_t{w.width} * w.height;
    const size_t chroma = size_t{w.width >> shiftX} * (w.height >> shiftY);
    // For a 704 x 480 window in 4:2:0 this is 337920 + 2 * 84480 = 506880 bytes.
    result.pixels = Allocate(request, luma + 2 * chroma, result.owned);
    if (result.pixels == nullptr) return FRAMELIFT_MEDIA_NO_MEMORY;
    const uint8_t* in = picture.decode->planes.get();
    uint8_t* out = result.pixels;
    // Copies the window's rows out of one plane, then moves `in` past the whole source plane and
    // `out` past the cropped one. Both pointers carry over between calls, so the calls must follow
    // the order of the planes in memory: luma first, then the two chroma planes. With w.y = 32 and
    // shiftY = 1, a chroma copy starts at row 16.
    const auto copy = [&](uint32_t planeWidth, uint32_t planeHeight, uint32_t sx, uint32_t sy) {
      for (uint32_t y = 0; y < (w.height >> sy); ++y)
        std::memcpy(out + size_t{y} * (w.width >> sx), in + size_t{(w.y >> sy) + y} * planeWidth + (w.x >> sx),
                    w.width >> sx);
      in += size_t{planeWidth} * planeHeight;
      out += size_t{w.width >> sx} * (w.height >> sy);
    };
    copy(static_cast<uint32_t>(facts.width), static_cast<uint32_t>(facts.height), 0, 0);
    copy(static_cast<uint32_t>(facts.chromaWidth), static_cast<uint32_t>(facts.chromaHeight), shiftX, shiftY);
    copy(static_cast<uint32_t>(facts.chromaWidth), static_cast<uint32_t>(facts.chromaHeight), shiftX, shiftY);
    result.width = static_cast<int32_t>(w.width);
    result.height = static_cast<int32_t>(w.height);
    result.stride = result.width;
    result.chromaWidth = static_cast<int32_t>(w.width >> shiftX);
    result.chromaHeight = static_cast<int32_t>(w.height >> shiftY);
    return FRAMELIFT_MEDIA_OK;
  }
  RgbView view = picture.View();
  // Declared outside the block below because view refers to its pixels until WriteRows is done.
  RgbImage scaled;
  if (request.size.width != view.width || request.size.height != view.height) {
    if (!Resize(view, request.size.width, request.size.height, scaled)) return FRAMELIFT_MEDIA_NO_MEMORY;
    view = scaled;
  }
  // Must agree with WriteRows, which also treats everything but RGB24 as 4 bytes a pixel;
  // otherwise the buffer would not fit the rows written.
  const int32_t bytes = request.format == FRAMELIFT_PIXELS_RGB24 ? 3 : 4;
  result.width = static_cast<int32_t>(view.width);
  result.height = static_cast<int32_t>(view.height);
  result.stride = bytes * result.width;
  // The product is taken in 64 bits: 1920 x 1080 in BGRA32 has a stride of 7680 and needs 8294400
  // bytes. The sizes in result are already set if this fails, so the status tells the outcome, not
  // they.
  result.pixels = Allocate(request, uint64_t{view.height} * static_cast<uint64_t>(result.stride), result.owned);
  if (result.pixels == nullptr) return FRAMELIFT_MEDIA_NO_MEMORY;
  WriteRows(view, request.format, result.pixels);
  return FRAMELIFT_MEDIA_OK;
}

}  // namespace framelift::media
