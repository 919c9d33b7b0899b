"""``decode()``: the core call (FrameliftEx) over elementary-stream bytes held in memory."""
from __future__ import annotations

import ctypes
import sys
from typing import Optional, Union

import numpy as np

from ._cancel import Cancel
from ._errors import FrameliftError, Status
from ._library import FrameliftPlanesResult, GlobalFree, GlobalSize, lib

_POINTER_BYTES = ctypes.sizeof(ctypes.c_void_p)
#: FrameliftEx refuses lengths of 2^31 bytes or more.
_MAX_LENGTH = 2**31 - 1
#: The BITMAPINFOHEADER at the start of the block (little-endian, 40 bytes, 24 bits a pixel).
_INFO_HEADER_BYTES = 40

Buffer = Union[bytes, bytearray, memoryview]


def decode(data: Buffer, *, cancel: Optional[Cancel] = None) -> np.ndarray:
    """The picture of the core call: the last of at most 30 pictures (in bitstream order) of the
    MPEG-1/MPEG-2 video elementary stream in ``data`` (any contiguous bytes-like object), converted
    with the library's own colour rows. Returns a new (height, width, 3) uint8 RGB array at the
    coded size.

    Raises ``FrameliftError`` when the stream gives no picture (``status`` NO_PICTURE with the
    decoder's reason, or CANCELLED when ``cancel`` was set) and ``TypeError`` for data that is not
    bytes-like. The GIL is released while the library decodes.
    """
    view = memoryview(data).cast("B")
    length = view.nbytes
    if length > _MAX_LENGTH:
        raise FrameliftError(f"a stream of {length} bytes: the core call takes less than 2 GiB",
                             Status.BAD_ARGUMENT)
    # The input layout of FrameliftEx: the native pointer to the cancel flag, then the stream.
    buffer = np.empty(_POINTER_BYTES + length, dtype=np.uint8)
    flag = cancel.address if cancel is not None else 0
    buffer[:_POINTER_BYTES] = np.frombuffer(flag.to_bytes(_POINTER_BYTES, sys.byteorder), dtype=np.uint8)
    buffer[_POINTER_BYTES:] = np.frombuffer(view, dtype=np.uint8)
    address = buffer.ctypes.data
    aspect = ctypes.c_int16(-1)
    block = lib.FrameliftEx(address, length, ctypes.byref(aspect))
    if not block:
        raise _failure(address + _POINTER_BYTES, length, flag, cancel)
    try:
        return _rgb_from_bitmap(block)
    finally:
        GlobalFree(block)


def _rgb_from_bitmap(block: int) -> np.ndarray:
    dib = np.frombuffer((ctypes.c_uint8 * GlobalSize(block)).from_address(block), dtype=np.uint8)
    header = dib[:_INFO_HEADER_BYTES].view("<u4")
    width, height, bits = int(header[1]), int(header[2]), int(dib[14]) | int(dib[15]) << 8
    if int(header[0]) != _INFO_HEADER_BYTES or bits != 24 or width <= 0 or height <= 0:
        raise FrameliftError("the library returned a bitmap of an unexpected layout", Status.NO_PICTURE)
    stride = (width * 3 + 3) & ~3
    rows = dib[_INFO_HEADER_BYTES:_INFO_HEADER_BYTES + stride * height].reshape(height, stride)
    # Bottom-up blue-green-red rows, padded to 4 bytes, to top-down red-green-blue pixels.
    return np.ascontiguousarray(rows[::-1, :width * 3].reshape(height, width, 3)[:, :, ::-1])


def _failure(stream: int, length: int, flag: int, cancel: Optional[Cancel]) -> FrameliftError:
    """The error of a call that gave no bitmap. The core call gives no reason, so the same decode
    runs again through FrameliftPlanes, which does (a failure only costs the second decode)."""
    if cancel is not None and cancel.is_set():
        return FrameliftError("cancelled", Status.CANCELLED)
    result = FrameliftPlanesResult()
    lib.FrameliftPlanes(stream, length, flag or None, None, ctypes.byref(result))
    ok = result.ok
    lib.FrameliftFreePlanes(ctypes.byref(result))
    if cancel is not None and cancel.is_set():
        return FrameliftError("cancelled", Status.CANCELLED)
    reason = result.reason.decode("utf-8", "replace") if not ok else "the stream gave no bitmap"
    return FrameliftError(reason or "the stream gave no picture", Status.NO_PICTURE)
