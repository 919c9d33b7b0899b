"""picture() and thumbnail(): the media call's pixels equal the tool's PPM output byte for byte,
from a path, a file object and a non-seekable stream."""
from __future__ import annotations

import numpy as np
import pytest

import framelift
from conftest import CONTAINERS, CORPUS, rgb_from_ppm, run_tool
from sources import SOURCE_KINDS, open_source

#: Every container fixture with MPEG video, and from the corpus an interlaced stream, a program
#: stream, a 1080 stream and one whose display aspect (4:3 for 352 x 288) is not its coded shape.
FIXTURES = sorted(p for p in CONTAINERS.iterdir() if not p.name.startswith("h264")) + [
    CORPUS / "m2_576i_frame.m2v", CORPUS / "m2_ps.mpg", CORPUS / "m2_1080_30.m2v", CORPUS / "me_fields_ipbb.m2v"]

#: picture() options and the tool arguments that ask for the same picture.
PICTURE_CASES = [
    ("defaults", {}, ["--display-aspect"]),
    ("coded size", {"display_aspect": False}, []),
    ("fit in 100", {"size": 100}, ["--size", "100", "--display-aspect"]),
    ("picture 3", {"pictures": 3, "display_aspect": False}, ["--pictures", "3"]),
    ("seek 40 %", {"seek": "40%"}, ["--seek", "40%", "--display-aspect"]),
    ("seek 0.3 s", {"seek": 0.3, "size": 64}, ["--seek", "0.3", "--size", "64", "--display-aspect"]),
]


def _tool_picture(tmp_path, path, kind, args):
    """The tool's picture of `path` (None when it gives none); a pipe source is compared with the
    tool reading a pipe."""
    output = tmp_path / "tool.ppm"
    if kind == "pipe":
        ppm = run_tool(["-", "--format", "ppm", *args], output, stdin=path.read_bytes(), may_fail=True)
    else:
        ppm = run_tool([str(path), "--format", "ppm", *args], output, may_fail=True)
    return None if ppm is None else rgb_from_ppm(ppm)


def _same_result(call, expected):
    """The call gives the tool's pixels, or fails where the tool gives no picture."""
    if expected is None:
        with pytest.raises(framelift.FrameliftError):
            call()
        return
    actual = call()
    assert actual.dtype == np.uint8 and actual.ndim == 3 and actual.shape[2] == 3
    assert actual.shape == expected.shape
    assert actual.tobytes() == expected.tobytes()


def _same_pixels(actual, expected):
    _same_result(lambda: actual, expected)


@pytest.mark.parametrize("kind", SOURCE_KINDS)
@pytest.mark.parametrize("path", FIXTURES, ids=lambda p: p.name)
@pytest.mark.parametrize("name, options, args", PICTURE_CASES, ids=[c[0] for c in PICTURE_CASES])
def test_picture_equals_the_tools_ppm(tmp_path, path, kind, name, options, args):
    expected = _tool_picture(tmp_path, path, kind, args)
    # A path and a file object give a picture wherever the tool does.
    assert expected is not None or kind == "pipe"
    _same_result(lambda: framelift.picture(open_source(kind, path), **options), expected)


@pytest.mark.parametrize("kind", SOURCE_KINDS)
@pytest.mark.parametrize("path", FIXTURES, ids=lambda p: p.name)
@pytest.mark.parametrize("size", [256, 96])
def test_thumbnail_equals_the_tools_thumbnail(tmp_path, path, kind, size):
    expected = _tool_picture(tmp_path, path, kind, ["--thumbnail", str(size)])
    assert expected is not None and max(expected.shape[:2]) <= size
    _same_result(lambda: framelift.thumbnail(open_source(kind, path), size), expected)


def test_a_file_object_is_read_from_its_current_position(tmp_path):
    path = CONTAINERS / "clip.ts"
    with open(tmp_path / "framed", "wb") as framed:
        framed.write(b"\x00" * 1000 + path.read_bytes())
    with open(tmp_path / "framed", "rb") as file:
        file.seek(1000)
        _same_pixels(framelift.picture(file), framelift.picture(path))


def test_the_pixels_are_an_ordinary_writable_array_that_outlives_the_call():
    first = framelift.thumbnail(CORPUS / "m2_1080_30.m2v", 128)
    kept = first.copy()
    second = framelift.thumbnail(CORPUS / "m2_576i_frame.m2v", 128)
    assert first.flags.writeable and first.flags.c_contiguous and first.base is not second.base
    assert np.array_equal(first, kept)
    first[:] = 0  # the array is the caller's to change
    assert np.array_equal(framelift.thumbnail(CORPUS / "m2_1080_30.m2v", 128), kept)


def test_thumbnail_image_and_save_thumbnail_give_the_thumbnail(tmp_path):
    from PIL import Image

    path = CONTAINERS / "clip.mkv"
    expected = framelift.thumbnail(path, 128)
    image = framelift.thumbnail_image(path, 128)
    assert image.mode == "RGB" and np.array_equal(np.asarray(image), expected)
    written = framelift.save_thumbnail(path, tmp_path / "clip.png", 128)
    assert written == tmp_path / "clip.png" and sorted(tmp_path.iterdir()) == [written]
    with Image.open(written) as png:
        assert png.format == "PNG" and np.array_equal(np.asarray(png.convert("RGB")), expected)


def test_a_failed_save_leaves_no_file(tmp_path):
    with pytest.raises(framelift.FrameliftError):
        framelift.save_thumbnail(CONTAINERS / "h264.mp4", tmp_path / "h264.png")
    assert list(tmp_path.iterdir()) == []


def test_a_long_input_is_read_in_small_pieces_not_whole():
    from sources import CountingFile

    data = (CONTAINERS / "long.m2v").read_bytes() * 40
    file = CountingFile(data)
    framelift.thumbnail(file)
    assert max(file.reads) <= 1 << 20
    assert sum(file.reads) < len(data) // 4


def test_version_is_the_librarys():
    assert framelift.__version__ and framelift.__version__[0].isdigit()
    assert framelift.__version__.count(".") == 2
