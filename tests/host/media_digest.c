/* A host of the media call that prints, per file and per option set (the defaults, the thumbnail
 * preset at 96, a seek half way to BGRA32 at 64, the planes), the status, the picture's size, the
 * pictures decoded, the container and an FNV-1a digest of the pixels (digest_line.h). Run from a
 * 32-bit and a 64-bit build, or under wine beside the DLL, the lines must be identical. Paths are
 * passed as they are to FrameliftMediaPictureFromPath (UTF-8). */
#include <stdio.h>
#include <string.h>

#include "digest_line.h"
#include "framelift_media.h"

static void digest(const char* path, int set) {
  FrameliftMediaOptions options;
  FrameliftImage image;
  size_t bytes = 0;
  uint64_t hash = 0;
  int32_t status;
  if (set == 1) {
    FrameliftMediaThumbnailDefaults(&options, sizeof options, 96);
  } else {
    FrameliftMediaDefaults(&options, sizeof options);
  }
  if (set == 2) {
    options.seek_kind = FRAMELIFT_SEEK_PERCENT;
    options.seek_value = 50;
    options.max_side = 64;
    options.pixel_format = FRAMELIFT_PIXELS_BGRA32;
  }
  if (set == 3) options.pixel_format = FRAMELIFT_PIXELS_YUV_PLANES;
  memset(&image, 0, sizeof image);
  image.struct_size = sizeof image;
  status = FrameliftMediaPictureFromPath(path, &options, &image);
  if (image.pixels != NULL) {
    bytes = (size_t)image.stride * (size_t)image.height;
    if (image.pixel_format == FRAMELIFT_PIXELS_YUV_PLANES)
      bytes += 2 * (size_t)image.chroma_width * (size_t)image.chroma_height;
    hash = framelift_fnv1a(image.pixels, bytes);
  }
  printf("%s %d: status %d, %dx%d, %s %s, %lu bytes, digest %08lx%08lx\n", framelift_base_name(path), set,
         (int)status, (int)image.width, (int)image.height, image.container, image.picture_types,
         (unsigned long)bytes, (unsigned long)(hash >> 32), (unsigned long)(hash & 0xFFFFFFFFu));
  FrameliftImageFree(&image);
}

int main(int argc, char** argv) {
  int a, set;
  (void)framelift_print_digest_line; /* the bitmap hosts' line, not used here */
  printf("framelift %s\n", FrameliftVersion());
  for (a = 1; a < argc; ++a)
    for (set = 0; set < 4; ++set) digest(argv[a], set);
  return 0;
}
