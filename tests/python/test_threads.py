"""Calls from several threads at once give exactly the results of the same calls made serially."""
from __future__ import annotations

from concurrent.futures import ThreadPoolExecutor

import numpy as np

import framelift
from conftest import MORE_THAN_30_PICTURES, elementary_streams

THREADS = 4
ROUNDS = 3


def _same_results_in_threads(call, inputs):
    serial = [call(item) for item in inputs]
    with ThreadPoolExecutor(THREADS) as pool:
        overlapped = list(pool.map(call, inputs * ROUNDS))
    for index, result in enumerate(overlapped):
        expected = serial[index % len(inputs)]
        assert result.shape == expected.shape and np.array_equal(result, expected), f"input {index % len(inputs)}"


def test_decode_in_four_threads_over_the_corpus_three_times():
    streams = [p.read_bytes() for p in elementary_streams() if p.name not in MORE_THAN_30_PICTURES]
    _same_results_in_threads(framelift.decode, streams)


def _picture_of_file_object(path):
    with open(path, "rb") as file:
        return framelift.picture(file, size=120)


def test_media_calls_in_four_threads_over_the_fixtures_three_times():
    from test_media import FIXTURES

    calls = [(framelift.thumbnail, path) for path in FIXTURES] + \
            [(framelift.picture, path) for path in FIXTURES] + \
            [(_picture_of_file_object, path) for path in FIXTURES]
    _same_results_in_threads(lambda item: item[0](item[1]), calls)


def test_other_threads_run_while_a_call_is_in_the_library():
    # With thread switches forced only every 100 s, the main thread runs while the worker is
    # inside a call only if the call released the GIL.
    import sys
    import threading
    import time

    from conftest import CORPUS

    in_call = threading.Event()
    done = threading.Event()
    seen_in_call = 0

    def work():
        for _ in range(5):
            in_call.set()
            framelift.thumbnail(CORPUS / "m2_1080_30.m2v")
            in_call.clear()
        done.set()

    interval = sys.getswitchinterval()
    sys.setswitchinterval(100)
    try:
        worker = threading.Thread(target=work)
        worker.start()
        while not done.is_set():
            if in_call.is_set():
                seen_in_call += 1
            time.sleep(0.001)  # gives the GIL back, so the worker is never kept waiting for it
        worker.join()
    finally:
        sys.setswitchinterval(interval)
    assert seen_in_call > 0
