// Decoding a stream in memory through the decoder's one door.
#include "media/library_picture.h"

#include "media/colour_matrix.h"
#include "media/sequence_peek.h"
#include "media/stream_cut.h"
#include "output/dib_headers.h"

namespace framelift::media {

namespace {

size_t RowBytes(uint32_t width) { return (size_t{width} * 3 + 3) & ~size_t{3}; }

// The matrix of a stream that signals none: the one for its first sequence header's size, from
// which the decoder sizes the picture too.
uint8_t MatrixOfStream(const uint8_t* stream, size_t size) {
  const SequencePeek peek = PeekSequence(stream, size);
  return MatrixWhenUnsignalled(peek.horizontalSize, peek.verticalSize);
}
}  // namespace

LibraryPicture DecodeWithLibrary(const uint8_t* stream, size_t size, const int32_t* cancelFlag, bool planes) {
  LibraryPicture picture;
  picture.decode = std::make_shared<MediaDecode>();
  // A length the decoder cannot take is passed as one it refuses with its own reason.
  const uint32_t length = size > 0x7FFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(size);
  picture.ok = DecodeForMedia(stream, length, cancelFlag, planes, MatrixOfStream(stream, size), *picture.decode);
  return picture;
}

LibraryPicture DecodeReducedWithLibrary(const uint8_t* stream, size_t size, int32_t factor) {
  LibraryPicture picture;
  if (size > 0x7FFFFFFFu) return picture;
  const uint8_t matrix = MatrixOfStream(stream, size);
  for (; factor > 1; factor /= 2) {
    picture.decode = std::make_shared<MediaDecode>();
    if (DecodeReducedForMedia(stream, static_cast<uint32_t>(size), factor, matrix, *picture.decode) != kOk)
      return LibraryPicture();
    // The full decode shows the last picture of the stream: the same one only when no other follows.
    if (CutBeforePicture(stream, size, picture.decode->facts.picturesDecoded) != size) return LibraryPicture();
    const MediaDecode& d = *picture.decode;
    if (uint32_t{d.width} * static_cast<uint32_t>(factor) == d.pictureWidth &&
        uint32_t{d.height} * static_cast<uint32_t>(factor) == d.pictureHeight) {
      picture.ok = true;
      picture.factor = factor;
      return picture;
    }
  }
  return LibraryPicture();
}

RgbView LibraryPicture::View() const {
  const ptrdiff_t rowBytes = static_cast<ptrdiff_t>(RowBytes(decode->width));
  const uint8_t* bottom = decode->dib.get() + kInfoHeaderBytes;
  const ptrdiff_t top = static_cast<ptrdiff_t>(decode->height) - 1 - (window.Whole() ? 0 : window.y);
  const size_t left = window.Whole() ? 0 : 3 * size_t{window.x};
  return RgbView(Width(), Height(), bottom + rowBytes * top + left, -rowBytes, true);
}

void LibraryPicture::Crop(const DisplayWindow& shown) {
  if (!decode || shown.Whole() || uint64_t{shown.x} + shown.width > decode->width ||
      uint64_t{shown.y} + shown.height > decode->height)
    return;
  window = shown;
}

}  // namespace framelift::media
