// libFuzzer target: the media call on arbitrary bytes, served by a reader of the input. The first
// bytes choose the options (seek kind and position, pictures, the thumbnail preset, size, display
// aspect, pixel format, program) and the reader (known or unknown size, the longest read), so
// every demultiplexer, the seek, the cut, the choice of picture (with the damage the
// demultiplexers report and the search for an intact picture; the seeds include a transport
// stream with lost packets and a stream cut inside a picture), the scaler and the pixel writers
// run under the sanitizers with the readers hosts have. The picture, when there is one, is read
// whole and freed.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "framelift_media.h"

namespace {

struct Input {
  const uint8_t* data;
  size_t size;
  uint32_t longest;
  uint64_t lastOffset;
  bool pipe;
};

int64_t FRAMELIFT_CALL Read(void* opaque, uint64_t offset, void* buffer, uint32_t size) {
  Input& in = *static_cast<Input*>(opaque);
  if (in.pipe && offset < in.lastOffset) __builtin_trap();  // a pipe's offsets only grow
  in.lastOffset = offset;
  if (offset >= in.size) return 0;
  size_t n = in.size - offset < size ? static_cast<size_t>(in.size - offset) : size;
  if (n > in.longest) n = in.longest;
  std::memcpy(buffer, in.data + offset, n);
  return static_cast<int64_t>(n);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  uint8_t choice[4] = {};
  std::memcpy(choice, data, size < sizeof choice ? size : sizeof choice);
  FrameliftMediaOptions options;
  if (choice[0] & 1) {
    FrameliftMediaThumbnailDefaults(&options, sizeof options, 1 + choice[1]);
  } else {
    FrameliftMediaDefaults(&options, sizeof options);
    options.pictures = 1 + choice[1] % 30;
    options.max_side = (choice[0] & 2) ? choice[2] : 0;
  }
  switch ((choice[0] >> 2) & 3) {
    case 1: options.seek_kind = FRAMELIFT_SEEK_PERCENT; options.seek_value = choice[2] % 101; break;
    case 2: options.seek_kind = FRAMELIFT_SEEK_SECONDS; options.seek_value = choice[2] / 8.0; break;
    default: break;
  }
  options.display_aspect = (choice[0] >> 4) & 1;
  options.skip_uniform = (choice[0] >> 5) & 1;
  options.pixel_format = 1 + choice[3] % 3;
  options.program_number = (choice[3] >> 2) & 3;
  Input in{data, size, (choice[3] & 0x10) ? 1u + choice[2] * 16u : 1u << 20, 0, (choice[3] & 0x20) != 0};
  FrameliftReader reader{};
  reader.opaque = &in;
  reader.read = &Read;
  reader.size = in.pipe ? -1 : static_cast<int64_t>(size);
  FrameliftImage image;
  std::memset(&image, 0, sizeof image);
  image.struct_size = sizeof image;
  const int32_t status = FrameliftMediaPicture(&reader, &options, &image);
  if ((status < 0) != (image.pixels == nullptr)) __builtin_trap();
  if (status > FRAMELIFT_MEDIA_DAMAGED) __builtin_trap();  // the one warning: a damaged picture
  if (image.message[sizeof image.message - 1] != '\0') __builtin_trap();
  if (image.pixels != nullptr) {
    size_t bytes = static_cast<size_t>(image.stride) * static_cast<size_t>(image.height);
    if (image.pixel_format == FRAMELIFT_PIXELS_YUV_PLANES)
      bytes += 2 * static_cast<size_t>(image.chroma_width) * static_cast<size_t>(image.chroma_height);
    unsigned sum = 0;
    for (size_t i = 0; i < bytes; i += 61) sum += image.pixels[i];
    if (bytes != 0) sum += image.pixels[bytes - 1];
    if (sum == 0xFFFFFFFFu) __builtin_trap();
  }
  FrameliftImageFree(&image);
  return 0;
}
