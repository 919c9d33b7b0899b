/* The public header compiles on its own as C. */
#include "framelift.h"

/* Uses the API from plain C, so a declaration that only C++ accepts fails to compile; the caller
   must GlobalFree a non-null result. */
void* framelift_header_check(const void* data, uint32_t length) {
  int16_t aspect = 0;
  void* block = FrameliftEx(data, length, &aspect);
  if (block == NULL) block = Framelift(data, length);
  (void)GlobalSize(block);
  return block;
}

int32_t framelift_header_check_planes(const void* stream, uint32_t length) {
  FrameliftPlanesResult result;
  const int32_t ok = FrameliftPlanes(stream, length, NULL, NULL, &result);
  /* Refused calls fill result too, with a null block, so this needs no check of ok. */
  FrameliftFreePlanes(&result);
  return ok;
}
