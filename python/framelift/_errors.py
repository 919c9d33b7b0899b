"""Statuses, the error and the warning a call raises."""
from __future__ import annotations

import enum
from typing import Any, Tuple


class Status(enum.IntEnum):
    """The statuses of the media call (framelift_media.h): 0 a picture, positive a picture with a
    warning, negative no picture. ``decode()`` reports its failures with the same values."""

    OK = 0
    BAD_ARGUMENT = -1
    UNREADABLE = -2
    UNSUPPORTED = -3
    NO_PICTURE = -4
    CANCELLED = -5
    TOO_LARGE = -6
    NO_MEMORY = -7
    TIME_BUDGET = -8
    DAMAGED = 1


def status_value(status: int) -> int:
    """The status as a ``Status`` member when it is one of them, else the plain number."""
    try:
        return Status(status)
    except ValueError:
        return int(status)


class FrameliftError(ValueError):
    """No picture: ``status`` is the call's status (a negative ``Status``), ``message`` its own
    words (what was found, why it failed). Pickles with both, so a worker's error is raised again
    as it was in a client (Dask, ``concurrent.futures.ProcessPoolExecutor``)."""

    def __init__(self, message: str, status: int) -> None:
        super().__init__(message)
        self.message = message
        self.status = status_value(status)

    def __reduce__(self) -> Tuple[Any, ...]:
        return (type(self), (self.message, int(self.status)))

    def __str__(self) -> str:
        name = self.status.name if isinstance(self.status, Status) else str(self.status)
        return f"{self.message} (status {int(self.status)}, {name})"


class FrameliftWarning(UserWarning):
    """A picture chosen from damaged data: the picture is returned, and this warning (given with
    ``warnings.warn``) carries the call's positive ``status`` and its ``message``."""

    def __init__(self, message: str, status: int) -> None:
        super().__init__(message)
        self.message = message
        self.status = status_value(status)

    def __reduce__(self) -> Tuple[Any, ...]:
        return (type(self), (self.message, int(self.status)))
