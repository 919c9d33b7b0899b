"""Shared fixtures of the Python package's tests: the test streams and the framelift tool, whose
output is the reference every call is compared with byte for byte."""
from __future__ import annotations

import os
import shutil
import subprocess
from pathlib import Path
from typing import List, Optional

import numpy as np
import pytest

REPOSITORY = Path(__file__).resolve().parents[2]
DATA = REPOSITORY / "tests" / "data"
CORPUS = DATA / "corpus"
CONTAINERS = DATA / "containers"
COLOUR = DATA / "colour"
#: The library decodes at most 30 pictures: a whole elementary stream with more gives no bitmap.
MORE_THAN_30_PICTURES = {"m1_cif_ipb_31.m1v"}


def elementary_streams() -> List[Path]:
    return sorted(p for folder in (CORPUS, COLOUR) for p in folder.iterdir() if p.suffix in (".m1v", ".m2v"))


def media_stands_in_bt601(path: Path) -> bool:
    """True when the media call, and so the tool, converts the stream with BT.601 (code 5) where the
    core converts with the BT.709 of a stream that signals no matrix (its matrixCoefficients 0):
    standard-definition MPEG-2 without a colour description."""
    import ctypes

    import framelift
    from framelift._library import FrameliftPlanesResult, lib

    data = path.read_bytes()
    result = FrameliftPlanesResult()
    lib.FrameliftPlanes(data, len(data), None, None, ctypes.byref(result))
    unsignalled = result.ok == 1 and result.matrixCoefficients == 0
    lib.FrameliftFreePlanes(ctypes.byref(result))
    return unsignalled and framelift.info(path).matrix_coefficients == 5


def tool_path() -> Path:
    """The framelift tool: FRAMELIFT_TOOL, else the tool of a build directory of the tree."""
    given = os.environ.get("FRAMELIFT_TOOL")
    if given:
        return Path(given)
    for build in ("build-test", "build-python", "build"):
        candidate = REPOSITORY / build / "cli" / "framelift"
        if candidate.exists():
            return candidate
    found = shutil.which("framelift")
    if found:
        return Path(found)
    pytest.fail("no framelift tool: build the tree or set FRAMELIFT_TOOL")


#: The tool's exit status when no picture could be produced.
TOOL_NO_PICTURE = 1


def run_tool(args: List[str], output: Path, stdin: bytes = b"", may_fail: bool = False) -> Optional[bytes]:
    """Runs the tool with `args` and `-o output`, returns the file it wrote; with `may_fail`, None
    when the tool produced no picture."""
    run = subprocess.run([str(tool_path()), *args, "-o", str(output)], input=stdin,
                         stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    if may_fail and run.returncode == TOOL_NO_PICTURE:
        return None
    assert run.returncode == 0, run.stderr.decode(errors="replace")
    return output.read_bytes()


def rgb_from_bmp(data: bytes) -> np.ndarray:
    """The pixels of a 24-bit bottom-up BMP file (BITMAPFILEHEADER + BITMAPINFOHEADER), as RGB."""
    assert data[:2] == b"BM"
    offset = int.from_bytes(data[10:14], "little")
    width = int.from_bytes(data[18:22], "little")
    height = int.from_bytes(data[22:26], "little", signed=True)
    assert height > 0 and int.from_bytes(data[28:30], "little") == 24
    stride = (3 * width + 3) // 4 * 4
    rows = np.frombuffer(data, np.uint8, stride * height, offset).reshape(height, stride)
    return rows[::-1, :3 * width].reshape(height, width, 3)[:, :, ::-1]


def rgb_from_ppm(data: bytes) -> np.ndarray:
    """The pixels of a binary PPM file (P6, maximum value 255)."""
    fields = data.split(maxsplit=4)
    assert fields[0] == b"P6" and fields[3] == b"255"
    width, height = int(fields[1]), int(fields[2])
    pixels = fields[4]
    assert len(pixels) == width * height * 3
    return np.frombuffer(pixels, np.uint8).reshape(height, width, 3)


@pytest.fixture(scope="session")
def tool_bitmaps(tmp_path_factory) -> dict:
    """The tool's bitmap (the library's own, one pixel per coded sample, but for the colours of
    the streams media_stands_in_bt601 names) of every elementary stream that gives one, as RGB
    arrays by file name."""
    out = tmp_path_factory.mktemp("bitmaps")
    return {p.name: rgb_from_bmp(run_tool([str(p), "--format", "bmp"], out / (p.name + ".bmp")))
            for p in elementary_streams() if p.name not in MORE_THAN_30_PICTURES}
