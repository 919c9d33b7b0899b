// Calling the library as a host does: a buffer with the cancel-flag pointer, then the stream.
#include "library_picture.h"

#include <cstring>
#include <new>

#include "bmp_layout.h"
#include "framelift.h"
#include "framelift_planes.h"

namespace framelift_cli {

namespace {

// Passes a stream held in memory to FrameliftEx and wraps the returned global memory block as a
// picture that is read in place. DecodeWithLibrary builds the prefixed input buffer, takes
// ownership of the block, then lets TakeBitmap check the header before dib, width and height are
// set. View depends on those fields, so it needs a picture whose ok is true. Without a block, a
// second decode through the C++ interface supplies the reason.
uint32_t ReadLe32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

uint16_t ReadLe16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// Points the picture at the bitmap in the block, if its header is the one the library documents
// and its rows lie within the block.
bool TakeBitmap(const uint8_t* block, size_t blockSize, LibraryPicture& picture) {
  if (block == nullptr || blockSize < kInfoHeaderSize) return false;
  const uint32_t width = ReadLe32(block + 4);
  const int32_t height = static_cast<int32_t>(ReadLe32(block + 8));
  // Only uncompressed 24-bit rows pass. A positive height means that the rows are stored
  // bottom-up, which View relies on.
  if (ReadLe32(block) != kInfoHeaderSize || ReadLe16(block + 14) != 24 || ReadLe32(block + 16) != 0 ||
      width == 0 || width > 0xFFFF || height <= 0 || height > 0xFFFF)
    return false;
  const size_t bytes = static_cast<size_t>(RowBytes(width) * static_cast<uint32_t>(height));
  if (bytes > blockSize - kInfoHeaderSize) return false;
  picture.dib = block;
  picture.dibSize = kInfoHeaderSize + bytes;
  picture.width = width;
  picture.height = static_cast<uint32_t>(height);
  return true;
}

}  // namespace

LibraryPicture DecodeWithLibrary(const uint8_t* stream, size_t size) {
  LibraryPicture picture;
  if (size > 0x7FFFFFFFu) {
    picture.reason = "input of 2 GiB or more";
    return picture;
  }
  static const int32_t cancelFlag = 0;
  const int32_t* flagAddress = &cancelFlag;
  std::vector<uint8_t> buffer;
  try {
    buffer.resize(sizeof flagAddress + size);
  } catch (const std::bad_alloc&) {
    picture.reason = "out of memory";
    return picture;
  }
  // The pointer itself is copied, not the flag: with 8-byte pointers the stream starts at byte 8.
  // The length passed to FrameliftEx leaves this prefix out.
  std::memcpy(buffer.data(), &flagAddress, sizeof flagAddress);
  if (size != 0) std::memcpy(buffer.data() + sizeof flagAddress, stream, size);
  int16_t aspect = -1;
  void* block = FrameliftEx(buffer.data(), static_cast<uint32_t>(size), &aspect);
  picture.aspectRatioInformation = aspect;
  if (block != nullptr) {
    try {
      // If shared_ptr cannot allocate its control block, it runs the deleter before throwing, so
      // the block does not leak.
      picture.block = std::shared_ptr<void>(block, [](void* b) {
        GlobalUnlock(b);
        GlobalFree(b);
      });
    } catch (const std::bad_alloc&) {
      picture.reason = "out of memory";  // the block was freed by the deleter
      return picture;
    }
    if (TakeBitmap(static_cast<const uint8_t*>(GlobalLock(block)), GlobalSize(block), picture)) {
      picture.ok = true;
      return picture;
    }
    picture.block.reset();
    picture.reason = "the library returned a bitmap of an unexpected layout";
    return picture;
  }
  // Gives back the input copy before the second decode, to lower peak memory.
  buffer.clear();
  buffer.shrink_to_fit();
  const framelift::DecodedPicture why = framelift::DecodeLastPicture(stream, size);
  picture.reason = why.ok || why.reason.empty() ? "the bitmap could not be allocated" : why.reason;
  return picture;
}

RgbView LibraryPicture::View() const {
  const ptrdiff_t rowBytes = static_cast<ptrdiff_t>(RowBytes(width));
  const uint8_t* bottom = dib + kInfoHeaderSize;
  // Starts at the last stored row and steps backwards: 3 rows of 16 bytes start 32 bytes after the
  // header with a stride of -16.
  return RgbView(width, height, bottom + rowBytes * (static_cast<ptrdiff_t>(height) - 1), -rowBytes, true);
}

}  // namespace framelift_cli
