#!/usr/bin/env bash
# Checks that a build's library returns, for every benchmark stream, the bitmap recorded in
# bench/bench_digests.txt (aspect code, block size and FNV-1a digest of the block).
# usage: scripts/check-bench-digests.sh LIBDIR BENCH_DIR   (BENCH_DIR: the folder holding the b_* streams)
set -euo pipefail
cd "$(dirname "$0")/.."
libdir=$1
benchdir=${2:?usage: check-bench-digests.sh LIBDIR BENCH_DIR}
[ -d "$benchdir" ] || { echo "check-bench-digests: no benchmark streams in $benchdir" >&2; exit 1; }
gcc -std=c99 -O2 -Iinclude tests/host/bitmap_digest.c -L"$libdir" -lframelift -Wl,-rpath,"$(cd "$libdir" && pwd)" \
  -o "$libdir/bitmap_digest"
names=$(cut -d' ' -f1 bench/bench_digests.txt)
(for n in $names; do "$libdir/bitmap_digest" "$benchdir/$n"; done) | diff bench/bench_digests.txt -
echo "check-bench-digests: $(wc -l < bench/bench_digests.txt) benchmark bitmaps identical"
