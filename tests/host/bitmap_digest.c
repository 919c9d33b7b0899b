/* A host that prints, per stream file, the aspect code, the returned block's size and an FNV-1a
 * digest of its bytes (digest_line.h): run from a 32-bit and a 64-bit build, or beside the Windows
 * host test, the lines must be identical. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "digest_line.h"
#include "framelift.h"

static int digest(const char* path) {
  FILE* file = fopen(path, "rb");
  long size;
  unsigned char* buffer;
  const int* flag = NULL;
  int16_t aspect = -1;
  void* block;
  if (file == NULL) return 1;
  fseek(file, 0, SEEK_END);
  size = ftell(file);
  fseek(file, 0, SEEK_SET);
  buffer = malloc(sizeof flag + (size_t)size);
  if (buffer == NULL) return 1;
  memcpy(buffer, &flag, sizeof flag);
  if (fread(buffer + sizeof flag, 1, (size_t)size, file) != (size_t)size) return 1;
  fclose(file);
  block = FrameliftEx(buffer, (uint32_t)size, &aspect);
  framelift_print_digest_line(stdout, path, aspect, block, block != NULL ? GlobalSize(block) : 0);
  GlobalFree(block);
  free(buffer);
  return 0;
}

int main(int argc, char** argv) {
  int a;
  for (a = 1; a < argc; ++a)
    if (digest(argv[a]) != 0) {
      fprintf(stderr, "bitmap_digest: cannot read %s\n", argv[a]);
      return 1;
    }
  return 0;
}
