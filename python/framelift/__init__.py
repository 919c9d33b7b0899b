"""framelift: pictures and thumbnails of MPEG-1/MPEG-2 video as numpy arrays.

``decode(data)`` gives the core call's picture of an elementary stream held in memory. Every call
releases the GIL while the library works, and calls from many threads at once are safe.
"""
from ._cancel import Cancel
from ._core import decode
from ._errors import FrameliftError, FrameliftWarning, Status

__all__ = ["Cancel", "FrameliftError", "FrameliftWarning", "Status", "decode"]
