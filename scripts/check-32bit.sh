#!/usr/bin/env bash
# Builds the library for 32-bit x86 (4-byte cancel-flag pointer in the input prefix) and checks that
# it returns byte-identical bitmaps to the 64-bit build for every test stream, and identical
# pictures from the media call for every container fixture.
set -euo pipefail
cd "$(dirname "$0")/.."
if ! ls -d /usr/lib/gcc/x86_64-linux-gnu/*/32 >/dev/null 2>&1; then
  if [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null; then
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends g++-multilib >/dev/null
  else
    echo "check-32bit: install g++-multilib" >&2
    exit 1
  fi
fi
common=(-G Ninja -DCMAKE_BUILD_TYPE=Release -DFRAMELIFT_BUILD_TESTS=OFF -DFRAMELIFT_BUILD_CLI=OFF -DFRAMELIFT_WERROR=ON)
# SSE2 with SSE arithmetic, as the 32-bit Windows target (not bare i686 with x87).
m32="-m32 -msse2 -mfpmath=sse"
cmake -S . -B build-m32 "${common[@]}" -DCMAKE_C_FLAGS="$m32" -DCMAKE_CXX_FLAGS="$m32" \
  -DCMAKE_SHARED_LINKER_FLAGS=-m32 -DCMAKE_EXE_LINKER_FLAGS=-m32 >/dev/null
cmake -S . -B build-m64 "${common[@]}" >/dev/null
cmake --build build-m32 --target framelift
cmake --build build-m64 --target framelift
for bits in 32 64; do
  for host in bitmap_digest media_digest; do
    gcc -m$bits -std=c99 -O2 -Wall -Wextra -Werror -Iinclude tests/host/$host.c -Lbuild-m$bits -lframelift \
      -Wl,-rpath,"$PWD/build-m$bits" -o build-m$bits/$host
  done
done
streams=(tests/data/corpus/*.m1v tests/data/corpus/*.m2v tests/data/corpus/*.mpg tests/data/corpus/*.ts tests/data/fuzz/*)
build-m32/bitmap_digest "${streams[@]}" > build-m32/digests.txt
build-m64/bitmap_digest "${streams[@]}" > build-m64/digests.txt
diff build-m32/digests.txt build-m64/digests.txt
echo "check-32bit: $(wc -l < build-m32/digests.txt) streams give identical bitmaps from the 32-bit and 64-bit builds"
# The media call over every container and cut fixture and the corpus, four option sets each.
files=(tests/data/containers/* tests/data/colour/*.m2v tests/data/cuts/*.m2v tests/data/cuts/*.ts tests/data/cuts/*.vob
       tests/data/cuts/*.mpg "${streams[@]}")
build-m32/media_digest "${files[@]}" > build-m32/media.txt
build-m64/media_digest "${files[@]}" > build-m64/media.txt
diff build-m32/media.txt build-m64/media.txt
echo "check-32bit: $(($(wc -l < build-m32/media.txt) - 1)) media calls give identical pictures from the 32-bit and 64-bit builds"
