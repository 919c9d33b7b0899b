/*
 * framelift media interface: a picture from a video *file*, not just from an elementary stream in
 * memory. One call reads the container (MPEG program and transport streams, MP4/MOV, Matroska,
 * MXF, AVI, or a bare elementary stream), seeks, chooses the picture, scales it and converts it to
 * the pixels the caller asks for. It compiles as C (C99) and as C++.
 *
 * Reading: the library reads the input only through the caller's FrameliftReader (or, with
 * FrameliftMediaPictureFromPath, through a reader over the file it opens and closes within the
 * call). It reads each part of the input it needs once, at most kilobytes at a time, and holds only
 * what the container needs: the bounds are in docs/resources.md.
 *
 * Versioning of the structures: each begins with struct_size, which the caller sets to the size of
 * the structure it was built with. The library reads and writes only those bytes, and fields past
 * them take their defaults, so a binary built against an older header keeps working. Later fields
 * go only at the end of a structure.
 *
 * Threads: calls may overlap from any number of threads; each call uses only its own arguments.
 * The reader and the allocator are called only from the thread that made the call, and never after
 * the call returns. The library creates no threads and keeps nothing between calls but the set of
 * pixel blocks it has handed out and not yet freed.
 *
 * Statuses: 0 is a picture; a positive status is a picture with a warning; a negative status is no
 * picture. FrameliftMediaStatusText gives each status's generic text; image->message gives this
 * call's own words (what was found, why it failed, or the warning).
 */
#ifndef FRAMELIFT_MEDIA_H
#define FRAMELIFT_MEDIA_H

#include <stddef.h>
#include <stdint.h>

#include "framelift.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Reads up to size bytes at offset into buffer: the count read, 0 at the end, -1 on error.
   Called only from the thread that called the library, and never after that call returns. */
typedef int64_t (FRAMELIFT_CALL* FrameliftReadFn)(void* opaque, uint64_t offset, void* buffer, uint32_t size);
/* Gives the pixel memory of the picture (size bytes, any alignment the caller likes), or null. */
typedef void* (FRAMELIFT_CALL* FrameliftAllocateFn)(void* opaque, uint64_t size);

typedef struct FrameliftReader {
  void* opaque;
  FrameliftReadFn read;
  int64_t size;                    /* bytes, or -1 when unknown: offsets then only grow (a pipe) */
} FrameliftReader;

enum { FRAMELIFT_PIXELS_RGB24 = 1, FRAMELIFT_PIXELS_BGRA32 = 2,   /* top-down rows */
       FRAMELIFT_PIXELS_YUV_PLANES = 3 };                          /* Y, Cb, Cr planes, cropped, shown size */
enum { FRAMELIFT_MEDIA_MAX_PICTURES = 30 };                        /* the most pictures decoded per candidate */
enum { FRAMELIFT_SEEK_NONE = 0, FRAMELIFT_SEEK_PERCENT = 1, FRAMELIFT_SEEK_SECONDS = 2 };

/* Statuses of FrameliftMediaPicture. A positive status is a warning: the picture is given. */
enum {
  FRAMELIFT_MEDIA_DAMAGED = 1,         /* the video lost data and no intact picture was found: the least damaged one */
  FRAMELIFT_MEDIA_OK = 0,
  FRAMELIFT_MEDIA_BAD_ARGUMENT = -1,   /* a null pointer, a struct_size too small, an option out of range */
  FRAMELIFT_MEDIA_UNREADABLE = -2,     /* the input could not be opened or read */
  FRAMELIFT_MEDIA_UNSUPPORTED = -3,    /* no MPEG-1/MPEG-2 video: another codec, container or file type */
  FRAMELIFT_MEDIA_NO_PICTURE = -4,     /* MPEG video that gave no picture (damaged or cut headers) */
  FRAMELIFT_MEDIA_CANCELLED = -5,      /* the cancel flag was set */
  FRAMELIFT_MEDIA_TOO_LARGE = -6,      /* a picture larger than the library decodes */
  FRAMELIFT_MEDIA_NO_MEMORY = -7,      /* memory ran out, or the caller's allocator gave null */
  FRAMELIFT_MEDIA_TIME_BUDGET = -8     /* over the time budget */
};

typedef struct FrameliftMediaOptions {
  uint32_t struct_size;            /* sizeof(FrameliftMediaOptions), set by the caller */
  int32_t seek_kind;               /* FRAMELIFT_SEEK_*; a percentage of a reader of unknown size starts at 0 */
  double seek_value;
  int32_t pictures;                /* 1..30: the last of at most this many pictures from the start */
  int32_t first_intra_frame;       /* 1: the first intra frame from the start instead (both fields of a field pair) */
  int32_t max_side;                /* fit in max_side x max_side, never enlarge; 0 = decoded size */
  int32_t display_aspect;          /* 1: resized to the display aspect */
  int32_t skip_uniform;            /* 1: a nearly uniform picture makes later positions tried */
  int32_t pixel_format;            /* FRAMELIFT_PIXELS_* */
  int32_t program_number;          /* transport streams: 0 = the first program with MPEG-1/2 video */
  int32_t time_budget_ms;          /* 0 = none; past it the call ends with its own status */
  const volatile int32_t* cancel;  /* optional; read between pictures and between reads */
  FrameliftAllocateFn allocate;    /* optional: pixel memory from the caller, not freed by FrameliftImageFree */
  void* allocate_opaque;
  /* 1: an RGB24 or BGRA32 picture from the first intra frame (first_intra_frame), fitted in
     max_side, may be made from the frame reconstructed at 1/2, 1/4 or 1/8 of its size when that
     frame is intra throughout and each result sample covers enough of the frame's (7.5, 16 or 64
     along each axis): at least 35 dB RGB PSNR against the picture made at full size. The facts
     are those of the full picture.
     0: always at full size. 1 in FrameliftMediaThumbnailDefaults, 0 in FrameliftMediaDefaults; a
     caller whose struct_size ends before this field gets 0. */
  int32_t reduced_decode;
} FrameliftMediaOptions;

/* The picture. With FRAMELIFT_PIXELS_RGB24 the rows are top-down, 3 bytes a pixel (R, G, B), and
 * stride = 3 * width; with FRAMELIFT_PIXELS_BGRA32, 4 bytes a pixel (B, G, R, 255), stride =
 * 4 * width. With FRAMELIFT_PIXELS_YUV_PLANES, pixels holds the Y plane (width x height, stride =
 * width), then the Cb plane, then the Cr plane (chroma_width x chroma_height each, rows of
 * chroma_width bytes), at the coded size: max_side and display_aspect do not apply.
 *
 * A container's display window is honoured in every format: an MXF file's picture descriptor may
 * say that only part of the decoded picture is shown (SMPTE 377-1 display rectangle; D-10 shows
 * 576 of its 608 lines, without the 32 lines of vertical blanking), and the pixels (the planes'
 * "coded size" included) are then that part.
 *
 * The facts: coded_width x coded_height is the decoded size; display_width x display_height the
 * size the picture is shown at (the part shown, at its display aspect: 13818-2 Table 6-3 and
 * 6.3.6; 11172-2 Table 2-D.4 for MPEG-1). On success `message` names what was read (the container,
 * e.g. "transport stream").
 *
 * Colours: matrix_coefficients is the code (ISO/IEC 13818-2 Table 6-9) the RGB24 and BGRA32 pixels
 * were converted with, and the one to convert the planes with: the stream's own when it signals one
 * (5 for MPEG-1). An MPEG-2 stream without a colour description signals none; ISO/IEC 13818-2 then
 * takes BT.709 (code 1), which FrameliftEx keeps, but players and ffmpeg show standard definition
 * with BT.601, which DVD, DVB and D-10 encoders assume. So here, on purpose, such a picture
 * narrower than 1280 samples and at most 608 lines high (D-10's 720 x 608 included) is converted
 * with code 5 (the BT.601 row), and a larger one with code 1. */
typedef struct FrameliftImage {
  uint32_t struct_size;            /* sizeof(FrameliftImage), set by the caller */
  int32_t width, height, stride, pixel_format;
  uint8_t* pixels;                 /* owned by the library until FrameliftImageFree (unless allocated by the caller) */
  int32_t chroma_width, chroma_height;   /* FRAMELIFT_PIXELS_YUV_PLANES */
  int32_t coded_width, coded_height, display_width, display_height;
  int32_t aspect_ratio_information, frame_rate_code, matrix_coefficients, chroma_format;
  int32_t is_mpeg2, progressive_sequence;
  uint32_t bit_rate;               /* units of 400 bit/s */
  int32_t pictures_decoded;
  char picture_types[32];          /* one letter per picture given to the decoder, bitstream order */
  char container[16];              /* "ES", "PS", "TS", "MP4", "MKV", "MXF", "AVI", ... */
  uint64_t start_offset;           /* byte offset of the stream the picture was taken from */
  uint64_t bytes_read;
  double picture_time;             /* seconds from the start, or -1 when not known */
  char message[192];               /* this call's own words: what was found, why it failed, or the warning */
  int32_t display_horizontal_size, display_vertical_size;   /* sequence display extension, 0 when absent */
} FrameliftImage;

/* The plain picture: no seek, the last of 30 pictures, decoded size, display aspect on, uniform
 * retry on (it acts only when seeking), RGB24, the first program with video, no budget, no cancel
 * flag, no allocator, no reduced decode. Writes the first struct_size bytes of *options; sets
 * options->struct_size. */
FRAMELIFT_API void FRAMELIFT_CALL FrameliftMediaDefaults(FrameliftMediaOptions* options,
                                                         uint32_t struct_size) FRAMELIFT_NOEXCEPT;
/* The thumbnail preset that every thumbnailing host uses: seek 10 %, the first intra frame there,
 * uniform retry on, display aspect on, fit in size x size, RGB24, reduced decode on. */
FRAMELIFT_API void FRAMELIFT_CALL FrameliftMediaThumbnailDefaults(FrameliftMediaOptions* options,
                                                                  uint32_t struct_size,
                                                                  int32_t size) FRAMELIFT_NOEXCEPT;
/* Reads the input through `reader` and gives its picture in `image` (whose struct_size the caller
 * sets; every other field within it is written). `options` may be null for the defaults. Returns the
 * status. On a negative status image->pixels is null and nothing needs freeing, and the facts are
 * only what was found: container empty for an empty input (message "empty input"), coded_width 0
 * when no sequence header was read, else that header's values.
 * Damaged video: the transport and program stream readers mark the video bytes around lost,
 * flagged or cut packets (and PES lengths that do not match) as damaged. A picture that lost bytes,
 * or one predicted from such a picture until the next intact I frame, is not given while an intact
 * one can be had: the call goes on to the first intact I frame after the next sequence header,
 * looking at up to 64 I frames or a quarter of the input, whichever comes first; failing that it
 * gives the last intact picture before the damage, else the least damaged picture, with the
 * warning FRAMELIFT_MEDIA_DAMAGED. A picture whose macroblocks were not all decoded (its slices
 * lost, a file cut inside it) gives way to the complete picture before it in the same stream. */
FRAMELIFT_API int32_t FRAMELIFT_CALL FrameliftMediaPicture(const FrameliftReader* reader,
                                                           const FrameliftMediaOptions* options,
                                                           FrameliftImage* image) FRAMELIFT_NOEXCEPT;
/* As FrameliftMediaPicture for the file at `utf8_path` (UTF-8 on every platform, Windows included),
 * which the call opens for reading and closes before it returns. */
FRAMELIFT_API int32_t FRAMELIFT_CALL FrameliftMediaPictureFromPath(const char* utf8_path,
                                                                   const FrameliftMediaOptions* options,
                                                                   FrameliftImage* image) FRAMELIFT_NOEXCEPT;
/* Releases the pixels the library allocated (none when the caller's allocator gave them) and
 * clears image->pixels. A null image, or one without pixels, is ignored. */
FRAMELIFT_API void FRAMELIFT_CALL FrameliftImageFree(FrameliftImage* image) FRAMELIFT_NOEXCEPT;
/* The generic text of a status; never null ("unknown status" for values not listed above). */
FRAMELIFT_API const char* FRAMELIFT_CALL FrameliftMediaStatusText(int32_t status) FRAMELIFT_NOEXCEPT;
/* The library's version, "0.2.0". */
FRAMELIFT_API const char* FRAMELIFT_CALL FrameliftVersion(void) FRAMELIFT_NOEXCEPT;

#ifdef __cplusplus
}
#endif

#endif /* FRAMELIFT_MEDIA_H */
