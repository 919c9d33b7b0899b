"""decode(): the core call's picture as an RGB array, equal to the tool's bitmap where the tool
keeps the core's colours."""
from __future__ import annotations

import pickle

import numpy as np
import pytest

import framelift
from conftest import COLOUR, CORPUS, MORE_THAN_30_PICTURES, elementary_streams, media_stands_in_bt601


@pytest.mark.parametrize("path", [p for p in elementary_streams() if p.name not in MORE_THAN_30_PICTURES],
                         ids=lambda p: p.name)
def test_decode_equals_the_tools_bitmap(path, tool_bitmaps):
    picture = framelift.decode(path.read_bytes())
    expected = tool_bitmaps[path.name]
    assert picture.dtype == np.uint8 and picture.flags.c_contiguous and picture.flags.writeable
    assert picture.shape == expected.shape
    if media_stands_in_bt601(path):
        # The tool shows standard definition without a colour description with BT.601, on
        # purpose; the core keeps ISO/IEC 13818-2's BT.709 (tests/media/colour_test.cpp).
        assert picture.tobytes() != np.ascontiguousarray(expected).tobytes()
    else:
        assert picture.tobytes() == np.ascontiguousarray(expected).tobytes()


def test_every_bytes_like_object_gives_the_same_picture(tool_bitmaps):
    # A stream in the middle of a larger buffer: only the viewed bytes are the stream. 718 pixels
    # make padded bitmap rows.
    data = (COLOUR / "sd_bt709.m2v").read_bytes()
    framed = b"\xff" * 7 + data + b"\x00\x00\x01\xb3"
    expected = tool_bitmaps["sd_bt709.m2v"]
    for source in (data, bytearray(data), memoryview(framed)[7:7 + len(data)],
                   np.frombuffer(data, np.uint8)):
        assert np.array_equal(framelift.decode(source), expected)


@pytest.mark.parametrize("data", ["a text", 42, memoryview(bytes(64))[::2]],
                         ids=["str", "int", "strided"])
def test_data_that_is_not_contiguous_bytes_is_refused(data):
    with pytest.raises(TypeError):
        framelift.decode(data)


def _headers_only(path):
    """The stream's headers up to its first picture start code (ISO/IEC 13818-2, 6.2.3)."""
    data = path.read_bytes()
    return data[:data.index(b"\x00\x00\x01\x00")]


@pytest.mark.parametrize("data, status, words", [
    (b"", framelift.Status.NO_PICTURE, "not an MPEG video stream"),
    (b"\x00\x00\x01\xb3" + bytes(8), framelift.Status.NO_PICTURE, "no sequence header"),
    (_headers_only(CORPUS / "m2_hq.m2v"), framelift.Status.NO_PICTURE, "no picture header"),
    ((CORPUS / next(iter(MORE_THAN_30_PICTURES))).read_bytes(), framelift.Status.NO_PICTURE,
     "more than 30 pictures"),
], ids=["empty", "cut sequence header", "headers without a picture", "31 pictures"])
def test_a_stream_without_a_picture_raises_its_status_and_reason(data, status, words):
    with pytest.raises(framelift.FrameliftError) as raised:
        framelift.decode(data)
    error = raised.value
    assert isinstance(error, ValueError)
    assert error.status == status and error.status is status
    assert error.message and words in error.message
    assert error.message in str(error) and str(int(status)) in str(error)


def test_a_set_cancel_flag_ends_the_call_and_a_cleared_one_lets_it_run(tool_bitmaps):
    data = (CORPUS / "m2_1080_30.m2v").read_bytes()
    cancel = framelift.Cancel()
    cancel.set()
    with pytest.raises(framelift.FrameliftError) as raised:
        framelift.decode(data, cancel=cancel)
    assert raised.value.status == framelift.Status.CANCELLED
    cancel.clear()
    assert np.array_equal(framelift.decode(data, cancel=cancel), tool_bitmaps["m2_1080_30.m2v"])


@pytest.mark.parametrize("error", [
    framelift.FrameliftError("no sequence header in the first 4 MiB", -4),
    framelift.FrameliftError("a status the package does not know", -99),
    framelift.FrameliftWarning("picture 3 was damaged", 2),
])
def test_errors_and_warnings_pickle_with_their_status_and_message(error):
    copy = pickle.loads(pickle.dumps(error))
    assert type(copy) is type(error)
    assert (copy.status, copy.message, str(copy)) == (error.status, error.message, str(error))
