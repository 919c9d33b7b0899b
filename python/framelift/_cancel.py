"""The cancel flag a call reads between pictures."""
from __future__ import annotations

import ctypes


class Cancel:
    """A flag that ends a running call: pass it as ``cancel=``, then call ``set()`` from any
    thread. The call stops at its next check (between pictures, and between reads of the media
    call) and raises ``FrameliftError`` with status ``CANCELLED``. One flag may serve many calls;
    a flag already set cancels a call before it decodes anything."""

    __slots__ = ("_flag",)

    def __init__(self) -> None:
        # The int32_t that the library reads with an aligned 32-bit load.
        self._flag = ctypes.c_int32(0)

    def set(self) -> None:
        """Cancels the calls that use this flag."""
        self._flag.value = 1

    def clear(self) -> None:
        """Lets later calls run again."""
        self._flag.value = 0

    def is_set(self) -> bool:
        return self._flag.value != 0

    @property
    def address(self) -> int:
        """The address of the flag, for the library."""
        return ctypes.addressof(self._flag)

    def __repr__(self) -> str:
        return f"Cancel(set={self.is_set()})"
