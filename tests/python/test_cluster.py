"""examples/dask_thumbnails.py on a LocalCluster of two worker processes: about 100 fixture files
in a tree give the thumbnails that local calls give, and the bad files are reported, not fatal."""
from __future__ import annotations

import importlib
import shutil
import subprocess
import sys
from pathlib import Path

import numpy as np
import pytest

import framelift
from conftest import CONTAINERS, CORPUS, REPOSITORY

distributed = pytest.importorskip("distributed")


def _example():
    sys.path.insert(0, str(REPOSITORY / "examples"))
    try:
        return importlib.import_module("dask_thumbnails")
    finally:
        sys.path.remove(str(REPOSITORY / "examples"))


def _tree(root):
    """Every container fixture and corpus stream, in two directories of a tree."""
    good, bad = [], []
    videos = sorted(p for p in list(CONTAINERS.iterdir()) + list(CORPUS.iterdir())
                    if p.suffix in (".m1v", ".m2v", ".mpg", ".ts", ".m2ts", ".mp4", ".mov", ".mkv", ".mxf", ".avi"))
    for folder in ("a", "b/c"):
        (root / folder).mkdir(parents=True)
        for video in videos:
            copy = root / folder / video.name
            shutil.copyfile(video, copy)
            (bad if video.name.startswith("h264") else good).append(copy)
    damaged = root / "b" / "damaged.mpg"
    damaged.write_bytes(b"\x00\x00\x01\xba" + bytes(300))
    (root / "b" / "notes.txt").write_text("not a video")
    bad.append(damaged)
    return good, bad


@pytest.fixture(scope="module")
def cluster():
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                                  dashboard_address=None) as local:
        yield local


def test_the_cluster_gives_the_local_thumbnails_and_reports_bad_files(tmp_path, cluster):
    example = _example()
    good, bad = _tree(tmp_path / "in")
    assert len(good) + len(bad) >= 90
    out = tmp_path / "out"
    with distributed.Client(cluster) as client:
        report = example.thumbnail_tree(client, tmp_path / "in", out, size=96, batch=16)

    assert sorted(source for source, _ in report.failed) == sorted(str(p) for p in bad)
    assert all(reason.startswith(("FrameliftError", "OSError")) for _, reason in report.failed)
    assert sorted(source for source, _ in report.written) == sorted(str(p) for p in good)
    from PIL import Image

    for source, written in report.written:
        assert written == str(example.thumbnail_path(Path(source), tmp_path / "in", out))
        with Image.open(written) as png:
            assert np.array_equal(np.asarray(png.convert("RGB")), framelift.thumbnail(source, 96)), source
    assert sorted(p.name for p in out.rglob("*") if p.is_file() and not p.name.endswith(".png")) == []


def test_the_example_runs_against_a_scheduler_address(tmp_path, cluster):
    # As against a remote scheduler: the example, run as a program, knows only the address, and
    # the workers do not have its file.
    (tmp_path / "in").mkdir()
    for name in ("clip.ts", "clip.mkv", "h264.mp4"):
        shutil.copyfile(CONTAINERS / name, tmp_path / "in" / name)
    run = subprocess.run([sys.executable, str(REPOSITORY / "examples" / "dask_thumbnails.py"), str(tmp_path / "in"),
                          str(tmp_path / "out"), "--size", "64", "--scheduler", cluster.scheduler_address],
                         capture_output=True, text=True, timeout=120)
    assert run.returncode == 1, run.stderr
    assert run.stdout.strip().splitlines()[-1] == "2 thumbnails written, 1 failed"
    assert "h264.mp4: FrameliftError: an MP4 file whose video is H.264" in run.stderr
    assert sorted(p.name for p in (tmp_path / "out").iterdir()) == ["clip.mkv.png", "clip.ts.png"]
