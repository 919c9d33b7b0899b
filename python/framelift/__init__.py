"""framelift: pictures and thumbnails of MPEG-1/MPEG-2 video as numpy arrays.

``picture(source)`` and ``thumbnail(source)`` read a file (a path or a binary file object: program
and transport streams, MP4/MOV, Matroska, MXF, AVI or a bare elementary stream); ``decode(data)``
gives the core call's picture of an elementary stream held in memory. Every call releases the GIL
while the library works, and calls from many threads at once are safe.
"""
from ._cancel import Cancel
from ._core import decode
from ._errors import FrameliftError, FrameliftWarning, Status
from ._images import save_thumbnail, thumbnail_image
from ._info import Info
from ._media import info, picture, thumbnail
from ._media_abi import version as _library_version

__version__: str = _library_version()

__all__ = ["Cancel", "FrameliftError", "FrameliftWarning", "Info", "Status", "decode", "info", "picture",
           "save_thumbnail", "thumbnail", "thumbnail_image", "__version__"]
