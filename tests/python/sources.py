"""The three kinds of source a media call takes: a path, a file object, a non-seekable stream."""
from __future__ import annotations

import io
from pathlib import Path


class Pipe(io.RawIOBase):
    """A stream that cannot seek, as a pipe or a socket: ``seekable()`` is False."""

    def __init__(self, data: bytes) -> None:
        self._data = memoryview(data)
        self._position = 0

    def readable(self) -> bool:
        return True

    def seekable(self) -> bool:
        return False

    def readinto(self, buffer) -> int:
        count = min(len(buffer), len(self._data) - self._position)
        buffer[:count] = self._data[self._position:self._position + count]
        self._position += count
        return count


class CountingFile(io.RawIOBase):
    """A seekable file object that records each read the library asks of it."""

    def __init__(self, data: bytes) -> None:
        self._file = io.BytesIO(data)
        self.reads = []

    def readable(self) -> bool:
        return True

    def seekable(self) -> bool:
        return True

    def seek(self, offset, whence=io.SEEK_SET):
        return self._file.seek(offset, whence)

    def tell(self):
        return self._file.tell()

    def readinto(self, buffer) -> int:
        count = self._file.readinto(buffer)
        self.reads.append(count)
        return count


def open_source(kind: str, path: Path):
    """The file at `path` as a source of `kind`: "path", "file" or "pipe"."""
    if kind == "path":
        return path
    if kind == "file":
        return open(path, "rb")
    return Pipe(path.read_bytes())


SOURCE_KINDS = ["path", "file", "pipe"]
