/* A Windows host of framelift.dll, as a host application uses it: LoadLibrary and GetProcAddress,
 * the cancel-flag pointer (4 bytes on 32-bit, 8 on 64-bit) in front of each stream, the returned
 * block read and released with kernel32's GlobalSize / GlobalLock / GlobalUnlock / GlobalFree.
 *
 *   windows_host DLL STREAM...
 *
 * For every stream it prints the line of tests/host/digest_line.h (compared by the caller with the
 * Linux build's lines) and checks, reporting failures on stderr and in the exit status:
 *   - Framelift returns the same block contents as FrameliftEx;
 *   - the block is a fixed global block (GlobalLock gives its handle back) whose GlobalSize holds
 *     the BITMAPINFOHEADER and every pixel row it describes; GlobalFree succeeds;
 *   - FrameliftPlanes agrees with the bitmap on success and failure and on the picture size, and
 *     writes the same planes into caller-supplied buffers (with a wider stride) as into its own
 *     block; a buffer that is too small fails with status -3;
 *   - a cancel flag set by another thread (CreateThread) before the call makes the call return
 *     null after decoding only the first picture, with the aspect code still reported, and the
 *     same buffer, once the flag is cleared, gives the bitmap again.
 * The cancel check is deterministic: the host waits until the thread has set the flag. */
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "digest_line.h"
#include "framelift.h"

typedef void*(FRAMELIFT_CALL* FrameliftExFn)(const void*, uint32_t, int16_t*);
typedef void*(FRAMELIFT_CALL* FrameliftFn)(const void*, uint32_t);
typedef int32_t(FRAMELIFT_CALL* FrameliftPlanesFn)(const void*, uint32_t, const volatile int32_t*,
                                                   const FrameliftPlaneBuffers*, FrameliftPlanesResult*);
typedef void(FRAMELIFT_CALL* FrameliftFreePlanesFn)(FrameliftPlanesResult*);

static FrameliftExFn frameliftEx;
static FrameliftFn framelift;
static FrameliftPlanesFn frameliftPlanes;
static FrameliftFreePlanesFn frameliftFreePlanes;

static int failures;

static void fail(const char* stream, const char* what) {
  fprintf(stderr, "windows_host: %s: %s\n", framelift_base_name(stream), what);
  ++failures;
}

/* GetProcAddress gives a generic function pointer; void (*)(void) converts to any function type. */
typedef void (*AnyFunction)(void);
static AnyFunction lookup(HMODULE module, const char* name) {
  AnyFunction function = (AnyFunction)GetProcAddress(module, name);
  if (function == NULL) {
    fprintf(stderr, "windows_host: framelift.dll does not export %s\n", name);
    ++failures;
  }
  return function;
}

static uint32_t le32(const unsigned char* p) {
  return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

static volatile LONG cancelFlag;
static HANDLE flagSet;

static DWORD WINAPI SetCancelFlag(LPVOID unused) {
  (void)unused;
  InterlockedExchange(&cancelFlag, 1);
  SetEvent(flagSet);
  return 0;
}

/* Sets the cancel flag from a second thread and waits until it is set. */
static int cancel_from_thread(void) {
  DWORD id;
  HANDLE thread;
  ResetEvent(flagSet);
  thread = CreateThread(NULL, 0, SetCancelFlag, NULL, 0, &id);
  if (thread == NULL) return 0;
  if (WaitForSingleObject(flagSet, 30000) != WAIT_OBJECT_0) return 0;
  WaitForSingleObject(thread, 30000);
  CloseHandle(thread);
  return cancelFlag == 1;
}

/* The returned block: a fixed global block holding the header and all rows it describes. */
static void check_block(const char* stream, HGLOBAL block) {
  const unsigned char* dib = (const unsigned char*)GlobalLock(block);
  const SIZE_T size = GlobalSize(block);
  if (dib != (const unsigned char*)block) fail(stream, "GlobalLock does not return the handle of a fixed block");
  if (dib == NULL || size < 40) {
    fail(stream, "block smaller than a BITMAPINFOHEADER");
  } else {
    const uint32_t width = le32(dib + 4), height = le32(dib + 8);
    const uint64_t rows = (uint64_t)((width * 3u + 3u) & ~3u) * height;
    if (le32(dib) != 40 || dib[14] != 24 || le32(dib + 16) != 0) fail(stream, "not a 24-bit BI_RGB header");
    if (40 + rows > size) fail(stream, "GlobalSize is smaller than the bitmap");
  }
  GlobalUnlock(block);
}

static int same_block(HGLOBAL a, HGLOBAL b) {
  if (a == NULL || b == NULL) return a == b;
  return GlobalSize(a) == GlobalSize(b) && memcmp(a, b, GlobalSize(a)) == 0;
}

/* The planes of `r` written again into caller buffers with a stride 16 bytes wider than the plane. */
static void check_caller_buffers(const char* stream, const unsigned char* video, uint32_t length,
                                 const FrameliftPlanesResult* r) {
  FrameliftPlaneBuffers buffers;
  FrameliftPlanesResult mine;
  const uint16_t widths[3] = {r->width, r->chromaWidth, r->chromaWidth};
  const uint16_t heights[3] = {r->height, r->chromaHeight, r->chromaHeight};
  int i, row, same = 1;
  for (i = 0; i < 3; ++i) {
    buffers.stride[i] = widths[i] + 16;
    buffers.size[i] = (size_t)buffers.stride[i] * heights[i];
    buffers.data[i] = (uint8_t*)malloc(buffers.size[i]);
    if (buffers.data[i] == NULL) return;
  }
  if (frameliftPlanes(video, length, NULL, &buffers, &mine) != 1 || mine.block != NULL) {
    fail(stream, "FrameliftPlanes into caller buffers failed");
  } else {
    for (i = 0; i < 3; ++i) {
      if (mine.plane[i] != buffers.data[i] || mine.stride[i] != buffers.stride[i]) same = 0;
      for (row = 0; same && row < heights[i]; ++row)
        same = memcmp(buffers.data[i] + (size_t)row * buffers.stride[i],
                      r->plane[i] + (size_t)row * r->stride[i], widths[i]) == 0;
    }
    if (!same) fail(stream, "planes in caller buffers differ from the library's block");
  }
  frameliftFreePlanes(&mine); /* nothing to release, must not touch the caller's buffers */
  buffers.size[2] -= 1 + (size_t)buffers.stride[2] - widths[2]; /* one byte short of the last row */
  if (frameliftPlanes(video, length, NULL, &buffers, &mine) != 0 || mine.status != -3 ||
      mine.width != r->width || mine.chromaHeight != r->chromaHeight)
    fail(stream, "a too small plane buffer is not refused with status -3 and the geometry");
  for (i = 0; i < 3; ++i) free(buffers.data[i]);
}

static void run_stream(const char* path) {
  FILE* file = fopen(path, "rb");
  long size;
  unsigned char* buffer;
  const unsigned char* video;
  const volatile LONG* flagAddress = NULL;
  int16_t aspect = -1, cancelledAspect = -1;
  HGLOBAL ex, plain, cancelled, again;
  FrameliftPlanesResult planes;
  uint32_t length;
  if (file == NULL) {
    fail(path, "cannot open");
    return;
  }
  fseek(file, 0, SEEK_END);
  size = ftell(file);
  fseek(file, 0, SEEK_SET);
  buffer = (unsigned char*)malloc(sizeof flagAddress + (size_t)size);
  if (buffer == NULL || fread(buffer + sizeof flagAddress, 1, (size_t)size, file) != (size_t)size) {
    fail(path, "cannot read");
    fclose(file);
    free(buffer);
    return;
  }
  fclose(file);
  length = (uint32_t)size;
  video = buffer + sizeof flagAddress;

  /* Never cancelled: a null pointer in the native-size prefix. */
  memcpy(buffer, &flagAddress, sizeof flagAddress);
  ex = (HGLOBAL)frameliftEx(buffer, length, &aspect);
  plain = (HGLOBAL)framelift(buffer, length);
  framelift_print_digest_line(stdout, path, aspect, ex, ex != NULL ? GlobalSize(ex) : 0);
  if (!same_block(ex, plain)) fail(path, "Framelift and FrameliftEx differ");
  if (ex != NULL) check_block(path, ex);

  if (frameliftPlanes(video, length, NULL, NULL, &planes) != (ex != NULL) || planes.ok != (ex != NULL))
    fail(path, "FrameliftPlanes and FrameliftEx disagree on whether there is a picture");
  if (ex != NULL && planes.ok) {
    /* The bitmap drops an odd last column and, for interlaced 4:2:0, the rows beyond the last
     * whole pair of chroma field rows. */
    const unsigned char* dib = (const unsigned char*)ex;
    const uint32_t width = le32(dib + 4), height = le32(dib + 8);
    if (width > planes.width || planes.width >= width + 2 || height > planes.height ||
        planes.height >= height + 4 || planes.block == NULL)
      fail(path, "FrameliftPlanes reports another picture size than the bitmap");
    else
      check_caller_buffers(path, video, length, &planes);
  }
  frameliftFreePlanes(&planes);
  if (planes.block != NULL || planes.plane[0] != NULL) fail(path, "FrameliftFreePlanes leaves the pointers set");

  /* Cancelled: the prefix points at a flag another thread has set. */
  if (!cancel_from_thread()) {
    fail(path, "the second thread did not set the cancel flag");
  } else {
    flagAddress = &cancelFlag;
    memcpy(buffer, &flagAddress, sizeof flagAddress);
    cancelled = (HGLOBAL)frameliftEx(buffer, length, &cancelledAspect);
    if (cancelled != NULL) {
      fail(path, "a set cancel flag still gives a bitmap");
      GlobalFree(cancelled);
    }
    if (cancelledAspect != aspect) fail(path, "a cancelled call does not report the aspect code");
    frameliftPlanes(video, length, (const volatile int32_t*)&cancelFlag, NULL, &planes);
    if (ex != NULL && (planes.ok || planes.picturesDecoded != 1 || strcmp(planes.reason, "cancelled") != 0))
      fail(path, "a set cancel flag does not stop the call after the first picture");
    frameliftFreePlanes(&planes);

    InterlockedExchange(&cancelFlag, 0);
    again = (HGLOBAL)frameliftEx(buffer, length, NULL);
    if (!same_block(ex, again)) fail(path, "a cleared cancel flag does not give the bitmap again");
    if (again != NULL && GlobalFree(again) != NULL) fail(path, "GlobalFree failed");
  }

  if (ex != NULL && GlobalFree(ex) != NULL) fail(path, "GlobalFree failed");
  if (plain != NULL && GlobalFree(plain) != NULL) fail(path, "GlobalFree failed");
  free(buffer);
}

int main(int argc, char** argv) {
  HMODULE module;
  int a;
  if (argc < 3) {
    fprintf(stderr, "usage: windows_host DLL STREAM...\n");
    return 2;
  }
  module = LoadLibraryA(argv[1]);
  if (module == NULL) {
    fprintf(stderr, "windows_host: LoadLibrary(%s) failed with error %lu%s\n", argv[1], (unsigned long)GetLastError(),
            GetLastError() == ERROR_MOD_NOT_FOUND ? " (a DLL it imports is missing)" : "");
    return 1;
  }
  frameliftEx = (FrameliftExFn)lookup(module, "FrameliftEx");
  framelift = (FrameliftFn)lookup(module, "Framelift");
  frameliftPlanes = (FrameliftPlanesFn)lookup(module, "FrameliftPlanes");
  frameliftFreePlanes = (FrameliftFreePlanesFn)lookup(module, "FrameliftFreePlanes");
  flagSet = CreateEventA(NULL, TRUE, FALSE, NULL);
  if (failures != 0 || flagSet == NULL) return 1;

  /* Refused input: null data, and a transport stream packet. */
  {
    static const unsigned char ts[sizeof(void*) + 8] = {0};
    unsigned char packet[sizeof ts];
    int16_t aspect = -1;
    memcpy(packet, ts, sizeof packet);
    packet[sizeof(void*)] = 0x47;
    if (frameliftEx(NULL, 64, &aspect) != NULL || frameliftEx(packet, 8, &aspect) != NULL || aspect != -1)
      fail("refused input", "null data or a transport stream gives a bitmap or an aspect code");
  }

  for (a = 2; a < argc; ++a) run_stream(argv[a]);
  CloseHandle(flagSet);
  if (!FreeLibrary(module)) fail(argv[1], "FreeLibrary failed");
  fprintf(stderr, "windows_host: %d-bit, %d streams, %s\n", (int)(8 * sizeof(void*)), argc - 2,
          failures == 0 ? "ok" : "FAILED");
  return failures == 0 ? 0 : 1;
}
