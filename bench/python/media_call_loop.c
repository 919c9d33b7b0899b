/* The C side of bench/python/thumbnail_bench.py: times the media call with the thumbnail preset on
 * one file, as a C host makes it. For each number N read from standard input it makes N calls and
 * prints their times in nanoseconds on one line, so that one warm process serves every round.
 *
 *   media_call_loop FILE SIZE
 */
#define _POSIX_C_SOURCE 199309L /* clock_gettime */
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

#include "framelift_media.h"

static long long Now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (long long)t.tv_sec * 1000000000LL + t.tv_nsec;
}

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: media_call_loop FILE SIZE\n");
    return 2;
  }
  const int size = atoi(argv[2]);
  FrameliftMediaOptions options;
  FrameliftMediaThumbnailDefaults(&options, sizeof options, size);
  int calls = 0;
  while (scanf("%d", &calls) == 1) {
    for (int i = 0; i < calls; ++i) {
      FrameliftImage image;
      image.struct_size = sizeof image;
      const long long start = Now();
      const int32_t status = FrameliftMediaPictureFromPath(argv[1], &options, &image);
      FrameliftImageFree(&image);
      const long long end = Now();
      if (status < 0) {
        fprintf(stderr, "media_call_loop: status %d: %s\n", (int)status, image.message);
        return 1;
      }
      printf("%lld ", end - start);
    }
    printf("\n");
    fflush(stdout);
  }
  return 0;
}
