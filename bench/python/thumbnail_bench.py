#!/usr/bin/env python3
"""What the Python binding adds to the media call: thumbnail() against the same call made by a C
host (media_call_loop.c) and made raw through ctypes, on one file, and the throughput of each with
1, 2 and 4 threads. A benchmark, not a test: it prints medians and paired ratios.

    python3 bench/python/thumbnail_bench.py [--file F] [--size 256] [--rounds 15] [--calls 20]
                                            [--threads 1,2,4] [--build BUILD_DIR]

framelift is imported as installed; with --build, from python/ with BUILD_DIR's library instead.
The C loop is compiled with the system's C compiler against include/ and BUILD_DIR's library.
"""
from __future__ import annotations

import argparse
import ctypes
import os
import statistics
import subprocess
import sys
import tempfile
import time
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]


def parse_arguments():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--file", type=Path, default=ROOT / "tests/data/corpus/m2_1080_30.m2v")
    parser.add_argument("--size", type=int, default=256)
    parser.add_argument("--rounds", type=int, default=60, help="alternating rounds of C and Python calls")
    parser.add_argument("--calls", type=int, default=5, help="calls of each kind in a round")
    parser.add_argument("--threads", default="1,2,4")
    parser.add_argument("--build", type=Path, help="a CMake build directory with libframelift.so.0")
    return parser.parse_args()


def import_framelift(build):
    if build is not None:
        os.environ["FRAMELIFT_LIBRARY"] = str((build / "libframelift.so.0").resolve())
        sys.path.insert(0, str(ROOT / "python"))
    import framelift
    return framelift


def c_loop(build, framelift, workdir, path, size):
    """Compiles media_call_loop.c and starts it; returns a function that has it make n calls and
    gives their times (ns), and the process."""
    library = Path(framelift._library.lib._name).resolve()
    program = workdir / "media_call_loop"
    link_dir = workdir / "lib"
    link_dir.mkdir()
    (link_dir / "libframelift.so").symlink_to(library)
    subprocess.run(["cc", "-O2", "-std=c99", "-I", str(ROOT / "include"), str(Path(__file__).parent / "media_call_loop.c"),
                    "-L", str(link_dir), "-lframelift", f"-Wl,-rpath,{library.parent}", "-o", str(program)], check=True)

    process = subprocess.Popen([str(program), str(path), str(size)], stdin=subprocess.PIPE,
                               stdout=subprocess.PIPE, text=True)

    def run(calls):
        process.stdin.write(f"{calls}\n")
        process.stdin.flush()
        line = process.stdout.readline()
        if not line:
            raise RuntimeError("media_call_loop stopped")
        return [int(t) for t in line.split()]
    return run, process


def raw_call(framelift):
    """The media call through ctypes, the library's own pixels freed at once: the binding's floor."""
    from framelift import _media_abi as abi
    lib = framelift._library.lib

    def call(path, size):
        options = abi.FrameliftMediaOptions()
        lib.FrameliftMediaThumbnailDefaults(ctypes.byref(options), ctypes.sizeof(options), size)
        image = abi.FrameliftImage()
        image.struct_size = ctypes.sizeof(image)
        status = lib.FrameliftMediaPictureFromPath(os.fsencode(path), ctypes.byref(options), ctypes.byref(image))
        lib.FrameliftImageFree(ctypes.byref(image))
        if status < 0:
            raise RuntimeError(f"status {status}")
    return call


def timed(function, *args):
    start = time.perf_counter_ns()
    function(*args)
    return time.perf_counter_ns() - start


def throughput(function, path, size, threads, calls):
    with ThreadPoolExecutor(threads) as pool:
        list(pool.map(lambda _: function(path, size), range(threads)))  # warm the threads
        start = time.perf_counter()
        list(pool.map(lambda _: function(path, size), range(calls)))
        return calls / (time.perf_counter() - start)


def main():
    args = parse_arguments()
    framelift = import_framelift(args.build)
    raw = raw_call(framelift)
    path, size = args.file, args.size
    print(f"framelift {framelift.__version__}, {framelift._library.lib._name}")
    print(f"file {path.name}, thumbnail {size}: {framelift.thumbnail(path, size).shape}")
    with tempfile.TemporaryDirectory() as workdir:
        run_c, process = c_loop(args.build, framelift, Path(workdir), path, size)
        run_c(3)
        c_all, raw_all, py_all, ratios, raw_ratios, host_ratios = [], [], [], [], [], []
        for _ in range(args.rounds):
            c_times = run_c(args.calls)
            raw_times = [timed(raw, path, size) for _ in range(args.calls)]
            py_times = [timed(framelift.thumbnail, path, size) for _ in range(args.calls)]
            c_all += c_times
            raw_all += raw_times
            py_all += py_times
            ratios.append(statistics.median(py_times) / statistics.median(c_times))
            raw_ratios.append(statistics.median(py_times) / statistics.median(raw_times))
            host_ratios.append(statistics.median(raw_times) / statistics.median(c_times))
        process.stdin.close()
        process.wait()
    ms = lambda ns: f"{statistics.median(ns) / 1e6:.3f} ms"
    print(f"per call, medians of {len(c_all)}: C host {ms(c_all)}, ctypes raw {ms(raw_all)}, thumbnail() {ms(py_all)}")
    print(f"thumbnail() / C host: median of {len(ratios)} paired rounds {statistics.median(ratios):.4f}"
          f" (overhead {statistics.median(py_all) / 1e3 - statistics.median(c_all) / 1e3:+.1f} us)")
    print(f"thumbnail() / ctypes raw (what the package adds): {statistics.median(raw_ratios):.4f}")
    print(f"ctypes raw / C host (the same call from a Python process): {statistics.median(host_ratios):.4f}")
    counts = [int(t) for t in args.threads.split(",")]
    for name, function in (("thumbnail()", framelift.thumbnail), ("ctypes raw", raw)):
        rates = {t: statistics.median(throughput(function, path, size, t, 40 * t) for _ in range(3)) for t in counts}
        line = ", ".join(f"{t} threads {rates[t]:.0f}/s ({rates[t] / rates[counts[0]]:.2f} x)" for t in counts)
        print(f"{name}: {line}")


if __name__ == "__main__":
    main()
