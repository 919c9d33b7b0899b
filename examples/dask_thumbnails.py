#!/usr/bin/env python3
"""Thumbnails of every MPEG video under a directory tree, made on a Dask cluster.

    python3 examples/dask_thumbnails.py SOURCE_DIR OUTPUT_DIR [--size 256] [--batch 32]
                                        [--workers 4 | --scheduler tcp://HOST:8786]

Each task thumbnails one batch of files with framelift.save_thumbnail and returns the paths it
wrote (never pixels); a file that gives no thumbnail is reported with its reason and the run goes
on. Without --scheduler a LocalCluster of worker processes on this machine does the work; with it,
the workers of that scheduler do, and they must see SOURCE_DIR and OUTPUT_DIR at the same paths
(a shared file system) and have framelift installed. This file itself is shipped to the workers.
Exit status: 0 when every file gave a thumbnail, 1 when any failed. See docs/scale-out.md.
"""
from __future__ import annotations

import argparse
import sys
from dataclasses import dataclass, field
from pathlib import Path
from typing import Iterable, List, Optional, Sequence, Tuple

#: File name suffixes of the containers framelift reads.
VIDEO_SUFFIXES = {".mpg", ".mpeg", ".m1v", ".m2v", ".mpv", ".vob", ".ts", ".m2ts", ".mts", ".mp4",
                  ".m4v", ".mov", ".mkv", ".mxf", ".avi"}

#: One file's outcome: its path, the thumbnail written (or None), the reason it failed (or None).
Outcome = Tuple[str, Optional[str], Optional[str]]


@dataclass
class Report:
    written: List[Tuple[str, str]] = field(default_factory=list)   # (source, thumbnail)
    failed: List[Tuple[str, str]] = field(default_factory=list)    # (source, reason)


def find_videos(root: Path) -> List[Path]:
    """The video files under `root`, in a stable order."""
    return sorted(p for p in root.rglob("*") if p.suffix.lower() in VIDEO_SUFFIXES and p.is_file())


def thumbnail_path(source: Path, root: Path, out: Path) -> Path:
    """OUTPUT_DIR/relative/path/name.ext.png: the tree mirrored, one PNG per input."""
    relative = source.relative_to(root)
    return out / relative.parent / (relative.name + ".png")


def thumbnail_batch(pairs: Sequence[Tuple[str, str]], size: int) -> List[Outcome]:
    """The task: one thumbnail per (source, destination) pair, failures reported, not raised."""
    import framelift

    outcomes: List[Outcome] = []
    for source, dest in pairs:
        try:
            Path(dest).parent.mkdir(parents=True, exist_ok=True)
            outcomes.append((source, str(framelift.save_thumbnail(source, dest, size)), None))
        except (framelift.FrameliftError, OSError) as error:
            outcomes.append((source, None, f"{type(error).__name__}: {error}"))
    return outcomes


def _batches(items: Sequence, size: int) -> Iterable[Sequence]:
    for start in range(0, len(items), size):
        yield items[start:start + size]


def _ship_this_file() -> None:
    # Workers (a remote cluster's above all) need not have this file: its functions travel by value.
    import cloudpickle

    module = sys.modules.get(__name__)
    if __name__ != "__main__" and module is not None:
        cloudpickle.register_pickle_by_value(module)


def thumbnail_tree(client, root: Path, out: Path, size: int = 256, batch: int = 32) -> Report:
    """Thumbnails every video under `root` into `out` on the cluster of `client`."""
    from distributed import as_completed

    _ship_this_file()
    root, out = Path(root).resolve(), Path(out).resolve()
    pairs = [(str(p), str(thumbnail_path(p, root, out))) for p in find_videos(root)]
    futures = {client.submit(thumbnail_batch, list(chunk), size, pure=False): chunk
               for chunk in _batches(pairs, batch)}
    report = Report()
    for future in as_completed(futures):
        try:
            outcomes = future.result()
        except Exception as error:  # a worker lost or killed: the batch's files are reported
            outcomes = [(source, None, f"task failed: {type(error).__name__}: {error}")
                        for source, _ in futures[future]]
        for source, written, reason in outcomes:
            if written is not None:
                report.written.append((source, written))
            else:
                report.failed.append((source, reason or "no thumbnail"))
        future.release()
    report.written.sort()
    report.failed.sort()
    return report


def main(argv: Optional[Sequence[str]] = None) -> int:
    parser = argparse.ArgumentParser(description="Thumbnail a directory tree of MPEG videos on a Dask cluster.")
    parser.add_argument("source", type=Path)
    parser.add_argument("output", type=Path)
    parser.add_argument("--size", type=int, default=256, help="fit in SIZE x SIZE (default 256)")
    parser.add_argument("--batch", type=int, default=32, help="files per task (default 32)")
    where = parser.add_mutually_exclusive_group()
    where.add_argument("--scheduler", help="address of a running scheduler, e.g. tcp://scheduler.example:8786")
    where.add_argument("--workers", type=int, default=2, help="local worker processes (default 2)")
    args = parser.parse_args(argv)

    from distributed import Client, LocalCluster

    if args.scheduler:
        client, cluster = Client(args.scheduler), None
    else:
        cluster = LocalCluster(n_workers=args.workers, threads_per_worker=1, dashboard_address=None)
        client = Client(cluster)
    try:
        report = thumbnail_tree(client, args.source, args.output, args.size, args.batch)
    finally:
        client.close()
        if cluster is not None:
            cluster.close()
    for source, reason in report.failed:
        print(f"{source}: {reason}", file=sys.stderr)
    print(f"{len(report.written)} thumbnails written, {len(report.failed)} failed")
    return 1 if report.failed else 0


if __name__ == "__main__":
    sys.exit(main())
