"""info(): what the media call found, checked against the pictures it gives."""
from __future__ import annotations

import pickle

import pytest

import framelift
from conftest import CONTAINERS, CORPUS

CONTAINER_NAMES = [
    ("clip.m2v", "ES"), ("clip.ts", "TS"), ("clip.m2ts", "M2TS"), ("clip.mp4", "MP4"),
    ("clip.mkv", "MKV"), ("clip.mxf", "MXF"), ("clip.avi", "AVI"), ("m2_ps.mpg", "PS"),
]


def _fixture(name):
    return CONTAINERS / name if (CONTAINERS / name).exists() else CORPUS / name


@pytest.mark.parametrize("name, container", CONTAINER_NAMES)
def test_info_names_the_container_and_the_sizes_of_the_picture(name, container):
    path = _fixture(name)
    found = framelift.info(path)
    assert found.container == container
    coded = framelift.picture(path, display_aspect=False)
    shown = framelift.picture(path)
    assert found.coded_size == (coded.shape[1], coded.shape[0])
    assert found.display_size == (shown.shape[1], shown.shape[0])
    assert found.picture_type in ("I", "P", "B", "D") and found.picture_types.endswith(found.picture_type)
    assert 0 < found.bytes_read <= path.stat().st_size
    assert pickle.loads(pickle.dumps(found)) == found


def test_info_follows_the_seek_and_picture_count():
    path = CONTAINERS / "long.m2v"
    first = framelift.info(path, pictures=1)
    assert first.picture_types == "I" and first.picture_type == "I"
    later = framelift.info(path, seek="50%", pictures=2)
    assert later.start_offset > 0 and later.bytes_read < path.stat().st_size
    if later.picture_time is not None:
        assert later.picture_time > 0
