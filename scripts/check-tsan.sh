#!/usr/bin/env bash
# Overlapping calls under ThreadSanitizer: builds the threaded test (and the library objects it
# links) with clang -fsanitize=thread and runs it. 16 threads decode the fixtures at once while
# another thread cancels calls in flight; any data race between calls, or a result that differs
# from the serial one, fails the check.
# FRAMELIFT_OVERLAP_FIXTURES may name the fixtures (comma separated); by default a set that covers
# every kind of stream (MPEG-1, MPEG-2 frames and fields, 4:2:2, 4:4:4, a program stream, a
# transport stream, 31 pictures) without the largest, which only add time under the sanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
export FRAMELIFT_NEED_CLANG=1
source scripts/deps.sh
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
  -DCMAKE_CXX_COMPILER=clang++ -DFRAMELIFT_WERROR=ON -DFRAMELIFT_TSAN=ON -DFRAMELIFT_BUILD_CLI=OFF \
  >/dev/null
cmake --build build-tsan --target thread_tests
export FRAMELIFT_OVERLAP_FIXTURES="${FRAMELIFT_OVERLAP_FIXTURES-m1_cif_1pic.m1v,first_m1_cif_ipb_30.m1v,m1_cif_ipb_31.m1v,first_m1_sif_ippp.m1v,first_m2_422.m2v,first_m2_576i_dualprime.m2v,first_m2_tools.m2v,m2_odd_350x286.m2v,me_fields_16x8.m2v,me_fields_ipbb.m2v,me_frames444.m2v,m2_ps.mpg,m2_ts.ts}"
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" build-tsan/tests/thread_tests
