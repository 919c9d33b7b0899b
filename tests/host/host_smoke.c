/* A host program linked against the shared library: refused input gives null, never a crash. */
#include <stdio.h>
#include <string.h>

#include "framelift.h"

static int expect_null(const char* what, const void* data, uint32_t length) {
  int16_t aspect = -1;
  void* block = FrameliftEx(data, length, &aspect);
  if (block != NULL || aspect != -1) {
    fprintf(stderr, "host_smoke: %s: expected null\n", what);
    GlobalFree(block);
    return 1;
  }
  return 0;
}

int main(void) {
  unsigned char buffer[sizeof(void*) + 64];
  int failures = 0;
  size_t i;
  memset(buffer, 0, sizeof buffer); /* null cancel-flag pointer */
  for (i = sizeof(void*); i < sizeof buffer; ++i) buffer[i] = (unsigned char)(i * 37 + 11);
  failures += expect_null("garbage", buffer, 64);
  failures += expect_null("null pointer", NULL, 64);
  failures += expect_null("empty buffer", buffer, 0);
  if (failures == 0) printf("host_smoke: ok\n");
  return failures == 0 ? 0 : 1;
}
