#!/usr/bin/env bash
# Builds everything with warnings as errors and runs all the tests.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFRAMELIFT_WERROR=ON -DFRAMELIFT_BUILD_BENCH=ON >/dev/null
cmake --build build-test
ctest --test-dir build-test --output-on-failure -j "$(nproc)"
