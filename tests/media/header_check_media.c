/* The media header compiles on its own as C99. */
#include "framelift_media.h"

int32_t framelift_media_header_check(const char* path) {
  FrameliftMediaOptions options;
  FrameliftImage image;
  int32_t status;
  FrameliftMediaThumbnailDefaults(&options, sizeof options, 256);
  image.struct_size = sizeof image;
  status = FrameliftMediaPictureFromPath(path, &options, &image);
  FrameliftImageFree(&image);
  return status == FRAMELIFT_MEDIA_OK ? 0 : (FrameliftMediaStatusText(status)[0] != '\0' ? 1 : 2);
}
