/* The line a host test prints per stream: the file's name, the aspect code, the returned block's
 * size and an FNV-1a 64-bit digest of its bytes. Hosts built for different targets (32/64-bit,
 * Linux/Windows) print identical lines for identical bitmaps, so their outputs are compared with
 * diff. */
#ifndef FRAMELIFT_DIGEST_LINE_H
#define FRAMELIFT_DIGEST_LINE_H

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

static uint64_t framelift_fnv1a(const unsigned char* bytes, size_t count) {
  uint64_t hash = 1469598103934665603ULL;
  size_t i;
  for (i = 0; i < count; ++i) hash = (hash ^ bytes[i]) * 1099511628211ULL;
  return hash;
}

/* The name after the last '/' or '\\'. */
static const char* framelift_base_name(const char* path) {
  const char* slash = strrchr(path, '/');
  const char* backslash = strrchr(path, '\\');
  if (backslash != NULL && (slash == NULL || backslash > slash)) slash = backslash;
  return slash != NULL ? slash + 1 : path;
}

/* The digest is printed as two 32-bit halves: the C runtimes differ in their 64-bit formats. */
static void framelift_print_digest_line(FILE* out, const char* path, int aspect, const void* block,
                                        size_t blockSize) {
  const uint64_t hash = framelift_fnv1a((const unsigned char*)block, blockSize);
  fprintf(out, "%s %d %lu %08lx%08lx\n", framelift_base_name(path), aspect, (unsigned long)blockSize,
          (unsigned long)(hash >> 32), (unsigned long)(hash & 0xFFFFFFFFu));
}

#endif /* FRAMELIFT_DIGEST_LINE_H */
