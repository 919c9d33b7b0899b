"""Thumbnails as Pillow images and PNG files: the calls a batch engine maps over files."""
from __future__ import annotations

import os
import threading
from pathlib import Path
from typing import TYPE_CHECKING, Optional, Union

from ._cancel import Cancel
from ._media import Source, thumbnail

if TYPE_CHECKING:
    import PIL.Image


def _pillow():
    try:
        from PIL import Image
    except ImportError as error:
        raise ImportError("framelift: thumbnail_image() and save_thumbnail() need Pillow "
                          "(python3-pil, or pip install Pillow)") from error
    return Image


def thumbnail_image(source: Source, size: int = 256, *, cancel: Optional[Cancel] = None) -> "PIL.Image.Image":
    """``thumbnail()`` as an RGB ``PIL.Image.Image`` (needs Pillow)."""
    return _pillow().fromarray(thumbnail(source, size, cancel=cancel), "RGB")


def save_thumbnail(source: Source, dest: Union[str, "os.PathLike[str]"], size: int = 256, *,
                   cancel: Optional[Cancel] = None) -> Path:
    """Writes ``thumbnail(source, size)`` to `dest` as a PNG file and returns its path. The file is
    written under a temporary name in the same directory and renamed when complete, so a reader
    never sees a partial file and a failed call leaves no file behind. Errors as for
    ``thumbnail()``."""
    image = thumbnail_image(source, size, cancel=cancel)
    dest = Path(dest)
    temporary = dest.with_name(f".{dest.name}.{os.getpid()}.{threading.get_ident()}.tmp")
    try:
        image.save(temporary, format="PNG")
        os.replace(temporary, dest)
    except BaseException:
        temporary.unlink(missing_ok=True)
        raise
    return dest
