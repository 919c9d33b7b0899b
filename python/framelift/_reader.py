"""Reading a binary file object for the media call, through its reader callback."""
from __future__ import annotations

import ctypes
from typing import BinaryIO, Optional

#: Bytes skipped at a time when a pipe's reader is asked for a later offset.
_SKIP_CHUNK = 1 << 16


class FileReader:
    """Serves the library's reads from a binary file object. A seekable object is read from its
    current position on (offset 0 there, size known); one whose ``seekable()`` is False, or that
    has no ``seekable``, is read as a pipe: size unknown, offsets only grow, skipped bytes are read
    and dropped."""

    def __init__(self, file: BinaryIO) -> None:
        self.file = file
        seekable = getattr(file, "seekable", None)
        self.seekable = bool(seekable()) if seekable is not None else False
        self.position = 0  # offset of the next byte the file gives, from the start of the input
        if self.seekable:
            self.start = file.tell()
            self.size = file.seek(0, 2) - self.start
            file.seek(self.start)
        else:
            self.start = 0
            self.size = -1
        self.error: Optional[BaseException] = None

    def read(self, offset: int, buffer: int, size: int) -> int:
        """The count read into `buffer`, 0 at the end; exceptions are the caller's to catch."""
        if self.seekable:
            if offset != self.position:
                self.file.seek(self.start + offset)
                self.position = offset
        else:
            if offset < self.position:
                raise OSError(f"the library asked a pipe for offset {offset}, before {self.position}")
            while self.position < offset:
                skipped = self.file.read(min(_SKIP_CHUNK, offset - self.position))
                if not skipped:
                    return 0
                self.position += len(skipped)
        target = memoryview((ctypes.c_uint8 * size).from_address(buffer)).cast("B")
        count = 0
        readinto = getattr(self.file, "readinto", None)
        while count < size:
            if readinto is not None:
                got = readinto(target[count:])
                if got is None:
                    raise OSError("the file object would block (non-blocking reads are not supported)")
            else:
                data = self.file.read(size - count)
                if not isinstance(data, (bytes, bytearray, memoryview)):
                    raise TypeError(f"the file object's read() gave {type(data).__name__}, not bytes")
                got = len(data)
                target[count:count + got] = data
            if got == 0:
                break
            count += got
        self.position += count
        return count
