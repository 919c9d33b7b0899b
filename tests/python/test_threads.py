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
