"""The structures and functions of framelift_media.h, mirrored field for field in ctypes.

Both structures use the natural alignment of their fields, as every C compiler of the platform lays
them out, and begin with struct_size: the library reads and writes only that many bytes.
"""
from __future__ import annotations

import ctypes

from ._library import lib

# int64_t FrameliftReadFn(void* opaque, uint64_t offset, void* buffer, uint32_t size)
READ_FN = ctypes.CFUNCTYPE(ctypes.c_int64, ctypes.c_void_p, ctypes.c_uint64, ctypes.c_void_p, ctypes.c_uint32)
# void* FrameliftAllocateFn(void* opaque, uint64_t size)
ALLOCATE_FN = ctypes.CFUNCTYPE(ctypes.c_void_p, ctypes.c_void_p, ctypes.c_uint64)

PIXELS_RGB24 = 1
PIXELS_BGRA32 = 2
PIXELS_YUV_PLANES = 3

#: The most pictures decoded per candidate position.
MAX_PICTURES = 30

SEEK_NONE = 0
SEEK_PERCENT = 1
SEEK_SECONDS = 2


class FrameliftReader(ctypes.Structure):
    _fields_ = [
        ("opaque", ctypes.c_void_p),
        ("read", READ_FN),
        ("size", ctypes.c_int64),  # bytes, or -1 when unknown (a pipe)
    ]


class FrameliftMediaOptions(ctypes.Structure):
    _fields_ = [
        ("struct_size", ctypes.c_uint32),
        ("seek_kind", ctypes.c_int32),
        ("seek_value", ctypes.c_double),
        ("pictures", ctypes.c_int32),
        ("first_intra_frame", ctypes.c_int32),
        ("max_side", ctypes.c_int32),
        ("display_aspect", ctypes.c_int32),
        ("skip_uniform", ctypes.c_int32),
        ("pixel_format", ctypes.c_int32),
        ("program_number", ctypes.c_int32),
        ("time_budget_ms", ctypes.c_int32),
        ("cancel", ctypes.c_void_p),  # const volatile int32_t*
        ("allocate", ALLOCATE_FN),
        ("allocate_opaque", ctypes.c_void_p),
        ("reduced_decode", ctypes.c_int32),
    ]


class FrameliftImage(ctypes.Structure):
    _fields_ = [
        ("struct_size", ctypes.c_uint32),
        ("width", ctypes.c_int32),
        ("height", ctypes.c_int32),
        ("stride", ctypes.c_int32),
        ("pixel_format", ctypes.c_int32),
        ("pixels", ctypes.c_void_p),  # uint8_t*
        ("chroma_width", ctypes.c_int32),
        ("chroma_height", ctypes.c_int32),
        ("coded_width", ctypes.c_int32),
        ("coded_height", ctypes.c_int32),
        ("display_width", ctypes.c_int32),
        ("display_height", ctypes.c_int32),
        ("aspect_ratio_information", ctypes.c_int32),
        ("frame_rate_code", ctypes.c_int32),
        ("matrix_coefficients", ctypes.c_int32),
        ("chroma_format", ctypes.c_int32),
        ("is_mpeg2", ctypes.c_int32),
        ("progressive_sequence", ctypes.c_int32),
        ("bit_rate", ctypes.c_uint32),
        ("pictures_decoded", ctypes.c_int32),
        ("picture_types", ctypes.c_char * 32),
        ("container", ctypes.c_char * 16),
        ("start_offset", ctypes.c_uint64),
        ("bytes_read", ctypes.c_uint64),
        ("picture_time", ctypes.c_double),
        ("message", ctypes.c_char * 192),
        ("display_horizontal_size", ctypes.c_int32),  # sequence display extension, 0 when absent
        ("display_vertical_size", ctypes.c_int32),
    ]


def _declare(name: str, restype, argtypes) -> None:
    function = getattr(lib, name)
    function.restype = restype
    function.argtypes = argtypes


_declare("FrameliftMediaDefaults", None, [ctypes.POINTER(FrameliftMediaOptions), ctypes.c_uint32])
_declare("FrameliftMediaThumbnailDefaults", None,
         [ctypes.POINTER(FrameliftMediaOptions), ctypes.c_uint32, ctypes.c_int32])
_declare("FrameliftMediaPicture", ctypes.c_int32,
         [ctypes.POINTER(FrameliftReader), ctypes.POINTER(FrameliftMediaOptions), ctypes.POINTER(FrameliftImage)])
_declare("FrameliftMediaPictureFromPath", ctypes.c_int32,
         [ctypes.c_char_p, ctypes.POINTER(FrameliftMediaOptions), ctypes.POINTER(FrameliftImage)])
_declare("FrameliftImageFree", None, [ctypes.POINTER(FrameliftImage)])
_declare("FrameliftMediaStatusText", ctypes.c_char_p, [ctypes.c_int32])
_declare("FrameliftVersion", ctypes.c_char_p, [])


def version() -> str:
    """The library's version (FrameliftVersion)."""
    return lib.FrameliftVersion().decode("ascii")


def status_text(status: int) -> str:
    """The generic text of a status (FrameliftMediaStatusText)."""
    return lib.FrameliftMediaStatusText(status).decode("utf-8", "replace")
