#!/usr/bin/env bash
# Every allocation of a call failing in turn, under AddressSanitizer and LeakSanitizer: builds the
# library with the test-only allocation failure hook (-DFRAMELIFT_ALLOC_FAILURE_HOOK=ON) and runs
# its test. A crash, a result that is neither null nor the unfailed picture, a failed next call or
# a leak on any failure path fails the check.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
cmake -S . -B build-alloc -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFRAMELIFT_WERROR=ON \
  -DFRAMELIFT_SANITIZE=ON -DFRAMELIFT_ALLOC_FAILURE_HOOK=ON -DFRAMELIFT_BUILD_CLI=OFF >/dev/null
cmake --build build-alloc --target alloc_failure_tests
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  build-alloc/tests/alloc_failure_tests
