/* A host that prints, per stream file, the aspect code, the returned block's size and an FNV-1a
 * digest of its bytes: run from a 32-bit and a 64-bit build, the lines must be identical. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "framelift.h"

static int digest(const char* path) {
  FILE* file = fopen(path, "rb");
  long size;
  unsigned char* buffer;
  const int* flag = NULL;
  const char* name = strrchr(path, '/');
  int16_t aspect = -1;
  void* block;
  size_t blockSize, i;
  unsigned long long hash = 1469598103934665603ULL;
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
  blockSize = block != NULL ? GlobalSize(block) : 0;
  for (i = 0; i < blockSize; ++i) hash = (hash ^ ((const unsigned char*)block)[i]) * 1099511628211ULL;
  printf("%s %d %lu %016llx\n", name != NULL ? name + 1 : path, aspect, (unsigned long)blockSize, hash);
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
