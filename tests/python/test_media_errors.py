"""Errors of the media call: a status and the call's own words, OSError for unreadable inputs, the
reader's own exceptions, cancelling."""
from __future__ import annotations

import io
import warnings

import pytest

import framelift
from conftest import CONTAINERS, CORPUS, DATA
from sources import Pipe

Status = framelift.Status


@pytest.mark.parametrize("name", ["h264.ts", "h264.mp4", "h264.mkv", "h264.avi"])
@pytest.mark.parametrize("call", [framelift.picture, framelift.thumbnail, framelift.info])
def test_another_codec_is_unsupported_with_a_message_naming_it(call, name):
    with pytest.raises(framelift.FrameliftError) as raised:
        call(CONTAINERS / name)
    error = raised.value
    assert isinstance(error, ValueError) and error.status is Status.UNSUPPORTED
    assert "264" in error.message


@pytest.mark.parametrize("data, status", [
    (b"", None),
    (b"plain text, not a video file\n" * 40, None),
    ((CORPUS / "m2_hq.m2v").read_bytes()[:40], Status.NO_PICTURE),
], ids=["empty", "text", "cut sequence header"])
def test_an_input_without_mpeg_video_says_why(tmp_path, data, status):
    path = tmp_path / "input"
    path.write_bytes(data)
    for source in (path, io.BytesIO(data), Pipe(data)):
        with pytest.raises(framelift.FrameliftError) as raised:
            framelift.picture(source)
        assert raised.value.status < 0 and raised.value.message
        if status is not None:
            assert raised.value.status is status


@pytest.mark.parametrize("options", [{"pictures": 0}, {"pictures": 31}, {"size": -1}],
                         ids=["0 pictures", "31 pictures", "negative size"])
def test_options_out_of_range_are_bad_arguments(options):
    with pytest.raises(framelift.FrameliftError) as raised:
        framelift.picture(CONTAINERS / "clip.m2v", **options)
    assert raised.value.status is Status.BAD_ARGUMENT and raised.value.message


@pytest.mark.parametrize("source, exception", [
    (b"\x00\x00\x01\xb3", TypeError), ("x", FileNotFoundError), (3.5, TypeError),
], ids=["bytes", "missing path", "number"])
def test_sources_that_are_not_files_are_refused(tmp_path, source, exception):
    if source == "x":
        source = tmp_path / "missing.ts"
    with pytest.raises(exception):
        framelift.picture(source)


def test_an_unreadable_path_raises_the_systems_oserror(tmp_path):
    with pytest.raises(IsADirectoryError):
        framelift.thumbnail(tmp_path)
    with pytest.raises(FileNotFoundError) as raised:
        framelift.thumbnail(tmp_path / "gone.mpg")
    assert raised.value.filename == str(tmp_path / "gone.mpg")


class FailingFile(io.RawIOBase):
    """Gives `good` bytes of a file, then raises its own error."""

    def __init__(self, data: bytes, good: int, error: BaseException) -> None:
        self._data, self._good, self._error, self._position = data, good, error, 0

    def readable(self):
        return True

    def seekable(self):
        return False

    def readinto(self, buffer):
        if self._position >= self._good:
            raise self._error
        count = min(len(buffer), self._good - self._position)
        buffer[:count] = self._data[self._position:self._position + count]
        self._position += count
        return count


@pytest.mark.parametrize("error", [OSError(5, "the disk went away"), KeyboardInterrupt()])
def test_the_readers_own_exception_ends_the_call_and_is_raised(error):
    data = (CONTAINERS / "clip.ts").read_bytes()
    with pytest.raises(type(error)) as raised:
        framelift.picture(FailingFile(data, 4096, error))
    assert raised.value is error


def test_a_text_file_object_is_refused():
    with open(CONTAINERS / "clip.m2v", "r", encoding="latin-1") as text:
        with pytest.raises(TypeError):
            framelift.picture(text)


@pytest.mark.parametrize("call", [framelift.picture, framelift.thumbnail])
def test_a_set_cancel_flag_cancels_before_decoding(call):
    cancel = framelift.Cancel()
    cancel.set()
    with pytest.raises(framelift.FrameliftError) as raised:
        call(CORPUS / "m2_1080_30.m2v", cancel=cancel)
    assert raised.value.status is Status.CANCELLED


class CancellingFile(io.BytesIO):
    """Sets a cancel flag at its second read, as another thread would while the call runs."""

    def __init__(self, data: bytes, cancel: framelift.Cancel) -> None:
        super().__init__(data)
        self.cancel, self.reads = cancel, 0

    def readinto(self, buffer):
        self.reads += 1
        if self.reads == 2:
            self.cancel.set()
        return super().readinto(buffer)


def test_a_flag_set_while_the_call_runs_cancels_it_and_the_next_call_runs():
    data = (CORPUS / "m2_1080_30.m2v").read_bytes()
    cancel = framelift.Cancel()
    with pytest.raises(framelift.FrameliftError) as raised:
        framelift.picture(CancellingFile(data, cancel), cancel=cancel)
    assert raised.value.status is Status.CANCELLED
    cancel.clear()
    assert framelift.picture(io.BytesIO(data), cancel=cancel).shape[:2] == (1080, 1920)


def _every_picture_damaged(data: bytes) -> bytes:
    """The transport stream without the second video packet (PID 0x100) of each PES packet."""
    kept = bytearray()
    since_start = 0
    for at in range(0, len(data) - 187, 188):
        packet = data[at:at + 188]
        video = ((packet[1] & 0x1F) << 8 | packet[2]) == 0x100
        if video:
            since_start = 0 if packet[1] & 0x40 else since_start + 1
        if not (video and since_start == 1):
            kept += packet
    return bytes(kept)


def test_a_damaged_picture_is_given_with_a_warning(tmp_path):
    path = tmp_path / "lossy.ts"
    path.write_bytes(_every_picture_damaged((CONTAINERS / "clip.ts").read_bytes()))
    with pytest.warns(framelift.FrameliftWarning) as caught:
        rgb = framelift.picture(path)
    assert rgb.shape == (144, 176, 3)
    assert caught[0].message.status is Status.DAMAGED and "damaged" in caught[0].message.message
    # Lost packets with an intact intra frame within reach: that picture, without a warning.
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        assert framelift.picture(DATA / "damage" / "loss.ts").shape == (288, 352, 3)


def test_a_warning_raised_as_an_error_still_frees_the_picture(tmp_path, monkeypatch):
    # With warnings turned into errors (pytest -W error, a service's own filter), info()'s planes,
    # held by the library, are freed before the warning propagates.
    path = tmp_path / "lossy.ts"
    path.write_bytes(_every_picture_damaged((CONTAINERS / "clip.ts").read_bytes()))
    from framelift._library import lib
    free = lib.FrameliftImageFree
    freed = []

    def counting_free(image):
        freed.append(image)
        return free(image)

    monkeypatch.setattr(lib, "FrameliftImageFree", counting_free)
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        with pytest.raises(framelift.FrameliftWarning):
            framelift.info(path)
    assert len(freed) == 1
