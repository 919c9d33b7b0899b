#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (ASan + UBSan) and fuzzes each for a fifth of SECONDS
# (default 120) over the seed corpus of test fixtures: the library through its C interface; the
# same with the cancel flag, Framelift and a comparison with the full loop chosen by the input; the
# reference against the fastest kernels of the decoder and the output; the media call on files of
# every container through a reader; the tool's PNG deflates and row filters on bytes of any
# content. A long session: bash scripts/fuzz.sh 3600
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-120}"
export FRAMELIFT_NEED_CLANG=1
source scripts/deps.sh
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
  -DCMAKE_CXX_COMPILER=clang++ -DFRAMELIFT_BUILD_FUZZ=ON -DFRAMELIFT_BUILD_TESTS=OFF >/dev/null
cmake --build build-fuzz --target framelift_fuzzer framelift_cancel_fuzzer output_paths_fuzzer media_picture_fuzzer \
  png_deflate_fuzzer
mkdir -p build-fuzz/corpus build-fuzz/artifacts
# Seeds: every fixture stream cut to its first 24 KiB (the first pictures), plus the regression inputs.
for f in tests/data/corpus/*.m1v tests/data/corpus/*.m2v tests/data/corpus/*.mpg tests/data/corpus/*.ts tests/data/fuzz/*; do
  [ -f "$f" ] || continue
  head -c 24576 "$f" > "build-fuzz/corpus/$(basename "$f")"
done
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:malloc_limit_mb=2048
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
share=$(( seconds / 5 > 0 ? seconds / 5 : 1 ))
./build-fuzz/fuzz/framelift_fuzzer build-fuzz/corpus -max_total_time="$share" -max_len=65536 -rss_limit_mb=2560 \
  -timeout=20 -artifact_prefix=build-fuzz/artifacts/ -print_final_stats=1 2>&1 | tail -n 25
./build-fuzz/fuzz/framelift_cancel_fuzzer build-fuzz/corpus -max_total_time="$share" -max_len=65536 -rss_limit_mb=2560 \
  -timeout=20 -artifact_prefix=build-fuzz/artifacts/ -print_final_stats=1 2>&1 | tail -n 25
mkdir -p build-fuzz/paths-corpus
cp build-fuzz/corpus/* build-fuzz/paths-corpus/
./build-fuzz/fuzz/output_paths_fuzzer build-fuzz/paths-corpus -max_total_time="$share" -max_len=65536 -rss_limit_mb=2560 \
  -timeout=20 -artifact_prefix=build-fuzz/artifacts/ -print_final_stats=1 2>&1 | tail -n 25
mkdir -p build-fuzz/cli-corpus
cp build-fuzz/corpus/* build-fuzz/cli-corpus/
for f in tests/data/containers/*.*; do head -c 24576 "$f" > "build-fuzz/cli-corpus/container_$(basename "$f")"; done
./build-fuzz/fuzz/media_picture_fuzzer build-fuzz/cli-corpus -max_total_time="$share" -max_len=65536 -rss_limit_mb=2560 \
  -timeout=20 -artifact_prefix=build-fuzz/artifacts/ -print_final_stats=1 2>&1 | tail -n 12
# Picture-like bytes besides the streams: the first two bytes choose the split, then rows of a gradient.
mkdir -p build-fuzz/png-corpus
cp build-fuzz/corpus/* build-fuzz/png-corpus/
python3 -c "import sys; sys.stdout.buffer.write(bytes([1, 64]) + bytes((x * 3 + y) // 4 % 256 for y in range(40) for x in range(600)))" \
  > build-fuzz/png-corpus/gradient
./build-fuzz/fuzz/png_deflate_fuzzer build-fuzz/png-corpus -max_total_time="$share" -max_len=65536 -rss_limit_mb=2560 \
  -timeout=20 -artifact_prefix=build-fuzz/artifacts/ -print_final_stats=1 2>&1 | tail -n 12
