/*
 * framelift: a still picture from a short MPEG-1 / MPEG-2 video fragment held in memory.
 *
 * The C interface. It compiles as C (C99) and as C++.
 *
 * Input buffer (read only; the library never writes to it):
 *
 *   offset 0             a native pointer to the caller's cancel flag (an int32_t in the caller's
 *                        memory): 4 bytes on 32-bit targets, 8 bytes on 64-bit targets, in the
 *                        target's byte order. A null pointer means the call is never cancelled.
 *   offset sizeof(void*) `length` bytes of video: an MPEG-1 or MPEG-2 video elementary stream
 *                        (a program stream is also accepted, but its pack and packet headers are
 *                        not removed: they are read as video bytes, so a picture they fall into
 *                        is cut short; demultiplex a program stream and pass its video elementary
 *                        stream for a whole picture). `length` counts only these stream bytes, so
 *                        the buffer holds length + sizeof(void*) bytes. Lengths of 2^31 or more are refused.
 *
 * The library decodes the pictures of the stream in bitstream (decoding) order, at most 30, and
 * returns the last one it decoded: the picture after which no further picture header follows.
 * A stream that still holds a further picture after 30 decoded pictures yields no bitmap.
 *
 * Result: a handle of a block of global memory (GMEM_FIXED, so the handle is also its address)
 * holding a packed device-independent bitmap:
 *
 *   offset 0   BITMAPINFOHEADER, 40 bytes, little-endian: biSize 40, biWidth, biHeight (positive,
 *              rows bottom-up), biPlanes 1, biBitCount 24, biCompression 0, biSizeImage,
 *              biXPelsPerMeter 200, biYPelsPerMeter 200, biClrUsed 0, biClrImportant 0
 *   offset 40  the pixel rows, bottom row first, blue-green-red bytes, each row padded with zero
 *              bytes to a multiple of 4 bytes
 *   then       spare bytes up to the end of the block, which carry no picture data (zero)
 *
 * The block is (horizontal_size + 2) * (vertical_size + 2) * 3 + 4096 - 14 bytes long, where the
 * sizes are those of the stream's first sequence header; GlobalSize reports it. The host owns the
 * block and releases it with GlobalFree.
 *
 * On every failure the result is null; no other status reaches the host. A null `data` yields null
 * without reading anything.
 *
 * Cancelling: the cancel flag is read with a plain 32-bit load once after each decoded picture; a
 * non-zero value ends the call with a null result. Another thread of the host may set it while a
 * call runs; it takes effect only between pictures (the first picture is always decoded).
 *
 * Calls must not overlap: the library keeps the stream length and the cancel-flag address of the
 * current call in process-wide variables, so a host calling from several threads serialises its
 * calls. The library creates no threads, opens no files and keeps nothing between calls.
 *
 * Platform layer: on Windows, GlobalAlloc and friends are the operating system's own and the
 * library's module entry turns off thread notifications. Elsewhere the library provides the five
 * functions below itself, with the behaviour a host relies on: GMEM_FIXED blocks whose handle is
 * their address, GlobalLock returns that address, GlobalUnlock returns 0 (the block is not locked),
 * GlobalFree returns null on success, GlobalSize returns the allocated size (0 for a null handle).
 * No load-time hook is needed for a shared object, so none is installed.
 */
#ifndef FRAMELIFT_H
#define FRAMELIFT_H

#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32)
#include <windows.h>
#if defined(FRAMELIFT_BUILDING)
#define FRAMELIFT_API __declspec(dllexport)
#else
#define FRAMELIFT_API __declspec(dllimport)
#endif
#else
#define FRAMELIFT_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

#if !defined(_WIN32)
/* A handle of a global memory block. For GMEM_FIXED blocks the handle is the block's address. */
typedef void* HGLOBAL;

/* Fixed (non-moveable) block: the only kind the library allocates. */
#define GMEM_FIXED 0x0000u
/* The block is filled with zero bytes. */
#define GMEM_ZEROINIT 0x0040u

/* Allocates a block of `bytes` bytes. Flags other than GMEM_FIXED and GMEM_ZEROINIT are refused.
 * Returns null on failure. */
FRAMELIFT_API HGLOBAL GlobalAlloc(unsigned int flags, size_t bytes);
/* Returns the address of the block (its handle), or null for a null handle. */
FRAMELIFT_API void* GlobalLock(HGLOBAL block);
/* Always returns 0: a fixed block is never left locked. */
FRAMELIFT_API int GlobalUnlock(HGLOBAL block);
/* Releases the block. Returns null on success (also for a null handle). */
FRAMELIFT_API HGLOBAL GlobalFree(HGLOBAL block);
/* Returns the size the block was allocated with, or 0 for a null handle. */
FRAMELIFT_API size_t GlobalSize(HGLOBAL block);
#endif

/* Decodes the stream in `data` (layout above) and returns the last decoded picture as a bitmap
 * block, or null. If `aspectRatio` is not null it receives the first sequence header's
 * aspect_ratio_information (a 4-bit code) as soon as the stream has been opened, whether or not a
 * bitmap is returned in the end; it is left untouched when the stream cannot be opened. */
FRAMELIFT_API void* FrameliftEx(const void* data, uint32_t length, int16_t* aspectRatio);

/* As FrameliftEx with a null aspectRatio. */
FRAMELIFT_API void* Framelift(const void* data, uint32_t length);

#ifdef __cplusplus
}
#endif

#endif /* FRAMELIFT_H */
