"""``picture()``, ``thumbnail()`` and ``info()``: the media call over a path or a binary file object.

The C call writes the pixels straight into a numpy array: its ``allocate`` callback hands it the
array's memory. The GIL is released for the whole call; the library takes it back only for that one
allocation and, for a file object, for each of its reads.
"""
from __future__ import annotations

import ctypes
import errno
import itertools
import operator
import os
import warnings
from typing import BinaryIO, Dict, Optional, Tuple, Union

import numpy as np

from ._cancel import Cancel
from ._errors import FrameliftError, FrameliftWarning, Status
from ._info import Info
from ._library import lib
from ._media_abi import (ALLOCATE_FN, MAX_PICTURES, PIXELS_RGB24, PIXELS_YUV_PLANES, READ_FN, SEEK_PERCENT,
                         SEEK_SECONDS, FrameliftImage, FrameliftMediaOptions, FrameliftReader,
                         status_text)
from ._reader import FileReader

Source = Union[str, "os.PathLike[str]", BinaryIO]
Seek = Union[None, int, float, str]
#: Units of the bit rate field (ISO/IEC 13818-2, 6.3.3).
_BIT_RATE_UNIT = 400


class _Call:
    """One call's state, found by the callbacks through the key passed as their opaque pointer."""

    __slots__ = ("reader", "pixels", "error")

    def __init__(self, reader: Optional[FileReader]) -> None:
        self.reader = reader
        self.pixels: Optional[np.ndarray] = None
        self.error: Optional[BaseException] = None


_calls: Dict[int, _Call] = {}
_keys = itertools.count(1)


def _read(opaque: int, offset: int, buffer: int, size: int) -> int:
    call = _calls[opaque]
    try:
        return call.reader.read(offset, buffer, size)
    except BaseException as error:  # noqa: B902 - nothing may unwind through the C call
        call.error = error
        return -1


def _allocate(opaque: int, size: int) -> Optional[int]:
    call = _calls[opaque]
    try:
        call.pixels = np.empty(size, dtype=np.uint8)
    except BaseException as error:  # noqa: B902
        call.error = error
        return None
    return call.pixels.ctypes.data


# The callbacks live as long as the module: every call uses these two.
_READ = READ_FN(_read)
_ALLOCATE = ALLOCATE_FN(_allocate)


def _is_path(source: object) -> bool:
    return isinstance(source, (str, os.PathLike))


def _library_path(source: Union[str, "os.PathLike[str]"]) -> bytes:
    # UTF-8 on Windows; elsewhere the file name's own bytes, as the file system has them.
    return os.fspath(source).encode("utf-8") if os.name == "nt" else os.fsencode(source)


def _run(source: Source, options: FrameliftMediaOptions, caller_pixels: bool) -> Tuple[int, FrameliftImage, _Call]:
    if isinstance(source, (bytes, bytearray, memoryview)):
        raise TypeError("source is a path or a binary file object; give bytes in memory to decode(), "
                        "or wrap them in io.BytesIO")
    if not _is_path(source) and not hasattr(source, "read"):
        raise TypeError(f"source is a path or a binary file object, not {type(source).__name__}")
    call = _Call(None if _is_path(source) else FileReader(source))
    key = next(_keys)
    _calls[key] = call
    if caller_pixels:
        options.allocate = _ALLOCATE
        options.allocate_opaque = key
    image = FrameliftImage()
    image.struct_size = ctypes.sizeof(FrameliftImage)
    try:
        if call.reader is None:
            status = lib.FrameliftMediaPictureFromPath(_library_path(source), ctypes.byref(options),
                                                       ctypes.byref(image))
        else:
            reader = FrameliftReader(key, _READ, call.reader.size)
            status = lib.FrameliftMediaPicture(ctypes.byref(reader), ctypes.byref(options), ctypes.byref(image))
    finally:
        del _calls[key]
    if call.error is not None:
        lib.FrameliftImageFree(ctypes.byref(image))
        raise call.error
    if status < 0:
        raise _error(status, image, source)
    if status > 0:
        try:
            warnings.warn(FrameliftWarning(_message(status, image), status), stacklevel=3)
        except BaseException:
            # A filter made the warning an error: the picture is not handed on, so it is freed.
            lib.FrameliftImageFree(ctypes.byref(image))
            raise
    return status, image, call


def _message(status: int, image: FrameliftImage) -> str:
    return image.message.decode("utf-8", "replace") or status_text(status)


def _error(status: int, image: FrameliftImage, source: Source) -> BaseException:
    message = _message(status, image)
    if status == Status.UNREADABLE:
        if _is_path(source):
            # The operating system's own reason (FileNotFoundError, PermissionError, ...) when the
            # file cannot be opened; an input error when it opened but could not be read.
            with open(source, "rb"):
                pass
            return OSError(errno.EIO, message, os.fspath(source))
        return OSError(errno.EIO, message)
    return FrameliftError(message, status)


def _options(cancel: Optional[Cancel], thumbnail_size: Optional[int] = None) -> FrameliftMediaOptions:
    """The library's defaults (or its thumbnail preset at `thumbnail_size`), with the cancel flag."""
    if cancel is not None and not isinstance(cancel, Cancel):
        raise TypeError("cancel is a framelift.Cancel")
    options = FrameliftMediaOptions()
    if thumbnail_size is None:
        lib.FrameliftMediaDefaults(ctypes.byref(options), ctypes.sizeof(options))
    else:
        lib.FrameliftMediaThumbnailDefaults(ctypes.byref(options), ctypes.sizeof(options), operator.index(thumbnail_size))
    if cancel is not None:
        options.cancel = cancel.address
    return options


def _set_seek(options: FrameliftMediaOptions, seek: Seek) -> None:
    if seek is None:
        return
    if isinstance(seek, bool):
        raise TypeError("seek is a number of seconds or a percentage such as '10%'")
    if isinstance(seek, str):
        text = seek.strip()
        if text.endswith("%"):
            options.seek_kind, options.seek_value = SEEK_PERCENT, float(text[:-1])
        else:
            options.seek_kind, options.seek_value = SEEK_SECONDS, float(text)
    elif isinstance(seek, (int, float)):
        options.seek_kind, options.seek_value = SEEK_SECONDS, float(seek)
    else:
        raise TypeError("seek is a number of seconds or a percentage such as '10%'")


def _rgb(image: FrameliftImage, call: _Call) -> np.ndarray:
    height, width, stride = image.height, image.width, image.stride
    pixels = call.pixels
    if pixels is None or image.pixels != pixels.ctypes.data:
        # The library's own memory: copied, then released (not expected with an allocator).
        try:
            library_pixels = (ctypes.c_uint8 * (stride * height)).from_address(image.pixels)
            pixels = np.ctypeslib.as_array(library_pixels).copy()
        finally:
            lib.FrameliftImageFree(ctypes.byref(image))
    rows = pixels[:stride * height].reshape(height, stride)
    return rows[:, :3 * width].reshape(height, width, 3)


def picture(source: Source, *, seek: Seek = None, pictures: int = MAX_PICTURES, size: Optional[int] = None,
            display_aspect: bool = True, cancel: Optional[Cancel] = None) -> np.ndarray:
    """A picture of the MPEG-1/MPEG-2 video in `source`, as a (height, width, 3) uint8 RGB array.

    `source` is a path or a binary file object (read through the library's reader, a few kilobytes
    at a time, from its current position; one whose ``seekable()`` is False is read as a pipe).
    The container (program or transport stream, MP4/MOV, Matroska, MXF, AVI, elementary stream) is
    found from the data. The picture is the last of at most `pictures` (1 to 30) pictures from the
    start, or from `seek`: a number of seconds, or a percentage of the file such as ``"10%"`` (a
    pipe's percentage starts at 0). `size` fits it in size x size without enlarging it;
    `display_aspect` resizes it to the stream's display aspect ratio.

    Raises ``FrameliftError`` (status and the call's own message) when there is no picture,
    ``OSError`` when the input cannot be read; a picture taken from damaged data comes with a
    ``FrameliftWarning``.
    """
    options = _options(cancel)
    _set_seek(options, seek)
    options.pictures = pictures
    options.max_side = 0 if size is None else size
    options.display_aspect = 1 if display_aspect else 0
    options.pixel_format = PIXELS_RGB24
    _, image, call = _run(source, options, caller_pixels=True)
    return _rgb(image, call)


def thumbnail(source: Source, size: int = 256, *, cancel: Optional[Cancel] = None) -> np.ndarray:
    """The thumbnail every thumbnailing host makes: the first intra frame 10 % into the file
    (nearly uniform pictures skipped), at the display aspect ratio, fit in size x size. Returns a
    (height, width, 3) uint8 RGB array; sources and errors as for ``picture()``."""
    options = _options(cancel, size)
    options.pixel_format = PIXELS_RGB24
    _, image, call = _run(source, options, caller_pixels=True)
    return _rgb(image, call)


def info(source: Source, *, seek: Seek = None, pictures: int = MAX_PICTURES, cancel: Optional[Cancel] = None) -> Info:
    """What ``picture(source, seek=seek, pictures=pictures)`` finds: sizes, the picture's type, the
    container and the bytes read (the picture is decoded, but neither resized nor converted)."""
    options = _options(cancel)
    _set_seek(options, seek)
    options.pictures = pictures
    options.pixel_format = PIXELS_YUV_PLANES
    _, image, _ = _run(source, options, caller_pixels=False)
    lib.FrameliftImageFree(ctypes.byref(image))
    types = image.picture_types.decode("ascii", "replace")
    return Info(
        coded_size=(image.coded_width, image.coded_height),
        display_size=(image.display_width, image.display_height),
        picture_type=types[-1:] or "",
        picture_types=types,
        container=image.container.decode("ascii", "replace"),
        bytes_read=image.bytes_read,
        start_offset=image.start_offset,
        picture_time=None if image.picture_time < 0 else image.picture_time,
        is_mpeg2=bool(image.is_mpeg2),
        progressive_sequence=bool(image.progressive_sequence),
        chroma_format=image.chroma_format,
        aspect_ratio_information=image.aspect_ratio_information,
        frame_rate_code=image.frame_rate_code,
        matrix_coefficients=image.matrix_coefficients,
        bit_rate=image.bit_rate * _BIT_RATE_UNIT,
    )
