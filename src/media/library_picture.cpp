// Decoding a stream in memory through the decoder's one door.
#include "media/library_picture.h"

#include "output/colour_tables.h"

namespace framelift::media {

namespace {
constexpr size_t kInfoHeaderSize = 40;  // BITMAPINFOHEADER

size_t RowBytes(uint32_t width) { return (size_t{width} * 3 + 3) & ~size_t{3}; }
}  // namespace

LibraryPicture DecodeWithLibrary(const uint8_t* stream, size_t size, const int32_t* cancelFlag, bool planes) {
  LibraryPicture picture;
  picture.decode = std::make_shared<MediaDecode>();
  // A length the decoder cannot take is passed as one it refuses with its own reason.
  const uint32_t length = size > 0x7FFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(size);
  picture.ok = DecodeForMedia(stream, length, cancelFlag, planes, kMatrixAsSignalled, *picture.decode);
  return picture;
}

RgbView LibraryPicture::View() const {
  const ptrdiff_t rowBytes = static_cast<ptrdiff_t>(RowBytes(Width()));
  const uint8_t* bottom = decode->dib.get() + kInfoHeaderSize;
  return RgbView(Width(), Height(), bottom + rowBytes * (static_cast<ptrdiff_t>(Height()) - 1), -rowBytes, true);
}

}  // namespace framelift::media
