/*
 * framelift: a still picture from a short MPEG-1 / MPEG-2 video fragment held in memory.
 *
 * The C interface. It compiles as C (C99) and as C++.
 *
 * Files: no call of this header opens a file; each reads only the caller's memory. A picture from a
 * video file (or from any source the host reads) comes from the media calls of framelift_media.h,
 * of which only FrameliftMediaPictureFromPath opens a file (by its UTF-8 path, on Windows too),
 * and closes it before it returns.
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
 * The library takes the pictures of the stream in bitstream (decoding) order, at most 30, and
 * returns the last one: the picture after which no further picture header follows. A stream that
 * still holds a further picture after 30 pictures yields no bitmap. A first pass reads the picture
 * headers only; then just the last picture and the pictures it is predicted from are decoded
 * (the others are parsed, not reconstructed), with exactly the result of decoding every picture.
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
 * Colours: the rows are converted from Y'CbCr (video range) with the matrix the sequence's
 * matrix_coefficients selects (ISO/IEC 13818-2 Table 6-9): code 5 (ITU-R BT.601 coefficients) for
 * MPEG-1 streams, and for an MPEG-2 stream without a colour description (no sequence display
 * extension, or one without colour_description) the default of ISO/IEC 13818-2 6.3.6, code 1
 * (ITU-R BT.709), whatever the picture size. This bitmap, and FrameliftPlanes' matrixCoefficients
 * (0 in that case), keep that row. The media calls of framelift_media.h deviate from it
 * on purpose: they convert standard-definition pictures without a colour description with BT.601,
 * as players do (see FrameliftImage.matrix_coefficients there).
 *
 * The block is (horizontal_size + 2) * (vertical_size + 2) * 3 + 4096 - 14 bytes long, where the
 * sizes are those of the stream's first sequence header; GlobalSize reports it. The host owns the
 * block and releases it with GlobalFree.
 *
 * On every failure the result is null; no other status reaches the host. A null `data` yields null
 * without reading anything.
 *
 * Cancelling: the cancel flag is read with a relaxed atomic 32-bit load (an ordinary aligned load
 * on every target) between pictures (after each picture
 * header of the first pass, after each picture of the decoding pass); a non-zero value ends the
 * call with a null result. Another thread of the host may set it while a call runs; it takes
 * effect only between pictures. A flag already set at the call gives null before any decoding.
 *
 * Calls may overlap: everything a call uses (its stream, its length, its cancel flag, its decoder
 * state) belongs to that call alone, so calls from several threads at once give exactly the
 * results of the same calls made one after another. Each call reads only its own cancel flag.
 * Hosts that serialise their calls keep working unchanged. The library creates no threads, takes
 * no locks, opens no files and keeps nothing between calls.
 *
 * Platform layer: on Windows, GlobalAlloc and friends are the operating system's own (the host
 * frees the block with kernel32's GlobalFree) and the library's module entry turns off thread
 * notifications; framelift.dll imports nothing but KERNEL32.dll and msvcrt.dll. Elsewhere the library provides the five
 * functions below itself, with the behaviour a host relies on: GMEM_FIXED blocks whose handle is
 * their address, GlobalLock returns that address, GlobalUnlock returns 0 (the block is not locked),
 * GlobalFree returns null on success, GlobalSize returns the allocated size (0 for a null handle).
 * No load-time hook is needed for a shared object, so none is installed.
 */
#ifndef FRAMELIFT_H
#define FRAMELIFT_H

#include <stddef.h>
#include <stdint.h>

/* Calling convention: every function of this interface uses the platform's default C convention,
 * __cdecl on Windows (caller pops the arguments; on 32-bit Windows the names are undecorated in the
 * DLL's export table: "Framelift", not "_Framelift@8"). Hosts that declare the functions themselves
 * (Delphi `cdecl`, .NET `CallingConvention.Cdecl`) use that convention. */
#if defined(_WIN32)
#include <windows.h>
#define FRAMELIFT_CALL __cdecl
#if defined(FRAMELIFT_BUILDING)
/* The DLL's exports are listed in its module-definition file. A 32-bit Windows caller guarantees
 * only 4-byte stack alignment, so the entry points realign the stack for SSE2 code below them. */
#if defined(__i386__) && defined(__GNUC__)
#define FRAMELIFT_API __attribute__((force_align_arg_pointer))
#else
#define FRAMELIFT_API
#endif
#else
#define FRAMELIFT_API __declspec(dllimport)
#endif
#else
#define FRAMELIFT_CALL
#define FRAMELIFT_API __attribute__((visibility("default")))
#endif

/* No exception ever leaves a function of this interface. */
#if defined(__cplusplus)
#define FRAMELIFT_NOEXCEPT noexcept
#else
#define FRAMELIFT_NOEXCEPT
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
FRAMELIFT_API HGLOBAL GlobalAlloc(unsigned int flags, size_t bytes) FRAMELIFT_NOEXCEPT;
/* Returns the address of the block (its handle), or null for a null handle. */
FRAMELIFT_API void* GlobalLock(HGLOBAL block) FRAMELIFT_NOEXCEPT;
/* Always returns 0: a fixed block is never left locked. */
FRAMELIFT_API int GlobalUnlock(HGLOBAL block) FRAMELIFT_NOEXCEPT;
/* Releases the block. Returns null on success (also for a null handle). */
FRAMELIFT_API HGLOBAL GlobalFree(HGLOBAL block) FRAMELIFT_NOEXCEPT;
/* Returns the size the block was allocated with, or 0 for a null handle. */
FRAMELIFT_API size_t GlobalSize(HGLOBAL block) FRAMELIFT_NOEXCEPT;
#endif

/* Decodes the stream in `data` (layout above) and returns the last decoded picture as a bitmap
 * block, or null. If `aspectRatio` is not null it receives the first sequence header's
 * aspect_ratio_information (a 4-bit code) as soon as the stream has been opened, whether or not a
 * bitmap is returned in the end; it is left untouched when the stream cannot be opened. */
FRAMELIFT_API void* FRAMELIFT_CALL FrameliftEx(const void* data, uint32_t length,
                                               int16_t* aspectRatio) FRAMELIFT_NOEXCEPT;

/* As FrameliftEx with a null aspectRatio. */
FRAMELIFT_API void* FRAMELIFT_CALL Framelift(const void* data, uint32_t length) FRAMELIFT_NOEXCEPT;

/* The planes call: the same decode as FrameliftEx, giving the last decoded picture's Y, Cb and Cr
 * planes (8 bits per sample, cropped to the coded picture size, rows top to bottom) and what the
 * decode saw, instead of a bitmap. */

/* The two structures below use the natural alignment of their fields (no packing pragma), as every
 * C compiler of the platform lays them out: FrameliftPlaneBuffers is 36 bytes on 32-bit targets and
 * 64 on 64-bit ones, FrameliftPlanesResult 208 and 232 bytes. */

/* Where FrameliftPlanes writes the planes when the caller supplies the memory. */
typedef struct FrameliftPlaneBuffers {
  uint8_t* data[3];    /* Y, Cb, Cr */
  int32_t stride[3];   /* bytes from the start of one row to the next, at least the plane's width */
  size_t size[3];      /* bytes available at data[i]: at least stride * (rows - 1) + width */
} FrameliftPlaneBuffers;

/* What FrameliftPlanes reports. Fields the decode did not reach are zero. */
typedef struct FrameliftPlanesResult {
  int32_t ok;                       /* 1 when the planes hold a picture, 0 otherwise */
  int32_t status;                   /* the library's status code behind `reason` (1 when ok) */
  char reason[112];                 /* why not, when ok is 0: one line, no trailing period; "" when ok */

  /* Header values of the first sequence header (0 where the stream could not be opened); once a
   * picture is returned, width and height are the coded size of that picture. */
  uint16_t width;                   /* horizontal_size */
  uint16_t height;                  /* vertical_size */
  uint8_t chromaFormat;             /* 1 4:2:0, 2 4:2:2, 3 4:4:4 */
  uint8_t aspectRatioInformation;   /* 4-bit code of the sequence header */
  uint8_t frameRateCode;
  uint8_t matrixCoefficients;       /* as used for colour conversion */
  uint8_t isMpeg2;                  /* 1 when a sequence extension is present */
  uint8_t progressiveSequence;
  uint16_t displayHorizontalSize;   /* sequence display extension, 0 when absent */
  uint16_t displayVerticalSize;
  uint32_t bitRate;                 /* units of 400 bit/s */

  int32_t picturesDecoded;
  char pictureTypes[32];            /* "I", "P", "B", "D" per decoded picture, bitstream order, NUL-terminated */

  uint16_t chromaWidth;             /* ceil(width / 2) for 4:2:0 and 4:2:2, width for 4:4:4 */
  uint16_t chromaHeight;            /* ceil(height / 2) for 4:2:0, height otherwise */
  uint8_t* plane[3];                /* Y, Cb, Cr when ok (null otherwise) */
  int32_t stride[3];                /* bytes from one row to the next in plane[i] */
  void* block;                      /* the library's block behind plane[], or null: FrameliftFreePlanes */
} FrameliftPlanesResult;

/* Decodes `stream` (`length` bytes of video, without the cancel-flag prefix of FrameliftEx) as
 * FrameliftEx does; `cancelFlag` may be null (never cancelled). With `buffers` null the planes are
 * written, with strides equal to their widths, into one block the library allocates; the caller
 * releases it with FrameliftFreePlanes. Otherwise they are written into the caller's buffers; if one
 * is too small (or a pointer is null or a stride below the plane's width) the call fails with status
 * -3 and the geometry fields filled in, so that the caller can retry with larger buffers.
 * Returns result->ok; every field of `result` is written (a null `result` returns 0). */
FRAMELIFT_API int32_t FRAMELIFT_CALL FrameliftPlanes(const void* stream, uint32_t length,
                                                     const volatile int32_t* cancelFlag,
                                                     const FrameliftPlaneBuffers* buffers,
                                                     FrameliftPlanesResult* result) FRAMELIFT_NOEXCEPT;

/* Releases the block of a FrameliftPlanes result (nothing for caller-supplied buffers) and clears
 * its plane pointers. A null `result` is ignored. */
FRAMELIFT_API void FRAMELIFT_CALL FrameliftFreePlanes(FrameliftPlanesResult* result) FRAMELIFT_NOEXCEPT;

#ifdef __cplusplus
}
#endif

#endif /* FRAMELIFT_H */
