"""Loading the shared library and declaring the C functions of framelift.h that the package calls.

Every function of the C interface uses the platform's default C convention (cdecl), so the library
is loaded with ``ctypes.CDLL``, which also releases the GIL for the whole of each call.
"""
from __future__ import annotations

import ctypes
import os
import sys
from pathlib import Path

#: Where the wheel puts the library: beside this file.
_PACKAGE_DIR = Path(__file__).resolve().parent
#: The library's file name on each platform (the soname on Linux).
_LIBRARY_NAME = "framelift.dll" if sys.platform == "win32" else "libframelift.so.0"
#: An explicit path to the library, for running from a build tree.
_LIBRARY_ENVIRONMENT = "FRAMELIFT_LIBRARY"


def _load() -> ctypes.CDLL:
    path = os.environ.get(_LIBRARY_ENVIRONMENT) or str(_PACKAGE_DIR / _LIBRARY_NAME)
    try:
        if sys.platform == "win32":
            # Only the DLL beside the package (and the system's own DLLs) is looked at.
            return ctypes.CDLL(path, winmode=0x00000100 | 0x00000800)
        return ctypes.CDLL(path)
    except OSError as error:
        raise ImportError(f"framelift: cannot load the library {path}: {error}") from error


lib = _load()

# void* FrameliftEx(const void* data, uint32_t length, int16_t* aspectRatio)
lib.FrameliftEx.restype = ctypes.c_void_p
lib.FrameliftEx.argtypes = [ctypes.c_void_p, ctypes.c_uint32, ctypes.POINTER(ctypes.c_int16)]

# size_t GlobalSize(HGLOBAL) and HGLOBAL GlobalFree(HGLOBAL): the block of FrameliftEx. On Windows
# they are kernel32's own.
_global_memory = ctypes.WinDLL("kernel32") if sys.platform == "win32" else lib  # type: ignore[attr-defined]
GlobalSize = _global_memory.GlobalSize
GlobalSize.restype = ctypes.c_size_t
GlobalSize.argtypes = [ctypes.c_void_p]
GlobalFree = _global_memory.GlobalFree
GlobalFree.restype = ctypes.c_void_p
GlobalFree.argtypes = [ctypes.c_void_p]


class FrameliftPlanesResult(ctypes.Structure):
    """``FrameliftPlanesResult`` of framelift.h, field for field (natural alignment)."""

    _fields_ = [
        ("ok", ctypes.c_int32),
        ("status", ctypes.c_int32),
        ("reason", ctypes.c_char * 112),
        ("width", ctypes.c_uint16),
        ("height", ctypes.c_uint16),
        ("chromaFormat", ctypes.c_uint8),
        ("aspectRatioInformation", ctypes.c_uint8),
        ("frameRateCode", ctypes.c_uint8),
        ("matrixCoefficients", ctypes.c_uint8),
        ("isMpeg2", ctypes.c_uint8),
        ("progressiveSequence", ctypes.c_uint8),
        ("displayHorizontalSize", ctypes.c_uint16),
        ("displayVerticalSize", ctypes.c_uint16),
        ("bitRate", ctypes.c_uint32),
        ("picturesDecoded", ctypes.c_int32),
        ("pictureTypes", ctypes.c_char * 32),
        ("chromaWidth", ctypes.c_uint16),
        ("chromaHeight", ctypes.c_uint16),
        ("plane", ctypes.c_void_p * 3),
        ("stride", ctypes.c_int32 * 3),
        ("block", ctypes.c_void_p),
    ]


# int32_t FrameliftPlanes(const void* stream, uint32_t length, const volatile int32_t* cancelFlag,
#                         const FrameliftPlaneBuffers* buffers, FrameliftPlanesResult* result)
lib.FrameliftPlanes.restype = ctypes.c_int32
lib.FrameliftPlanes.argtypes = [ctypes.c_void_p, ctypes.c_uint32, ctypes.c_void_p, ctypes.c_void_p,
                                ctypes.POINTER(FrameliftPlanesResult)]
# void FrameliftFreePlanes(FrameliftPlanesResult* result)
lib.FrameliftFreePlanes.restype = None
lib.FrameliftFreePlanes.argtypes = [ctypes.POINTER(FrameliftPlanesResult)]
