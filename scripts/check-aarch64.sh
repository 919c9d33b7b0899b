#!/usr/bin/env bash
# Portability check: cross-builds the scalar library (FRAMELIFT_SIMD=OFF) and its tests for aarch64
# with clang, with GoogleTest built for the target from the sources libgtest-dev ships, and runs the
# library, API and conformance tests under qemu-user. The tool is not built (it needs the target's
# libpng). Bounded: the build and each test have time limits.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
need=()
[ -f /usr/aarch64-linux-gnu/include/stdio.h ] || need+=(libc6-dev-arm64-cross)
ls -d /usr/aarch64-linux-gnu/include/c++/12 >/dev/null 2>&1 || need+=(libstdc++-12-dev-arm64-cross)
[ -f /usr/lib/gcc-cross/aarch64-linux-gnu/12/libgcc.a ] || need+=(libgcc-12-dev-arm64-cross)
command -v aarch64-linux-gnu-ld >/dev/null || need+=(binutils-aarch64-linux-gnu)
command -v qemu-aarch64 >/dev/null || need+=(qemu-user)
command -v clang++ >/dev/null || need+=(clang)
[ -f /usr/src/googletest/CMakeLists.txt ] || need+=(libgtest-dev)
zlib=0
[ -f /usr/lib/aarch64-linux-gnu/libz.so ] || zlib=1
if [ ${#need[@]} -gt 0 ] || [ $zlib = 1 ]; then
  if [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null; then
    export DEBIAN_FRONTEND=noninteractive
    if [ $zlib = 1 ]; then
      # The tests read gzip fixtures: the target's zlib comes from the arm64 archive (multiarch).
      dpkg --add-architecture arm64
      need+=(zlib1g-dev:arm64)
    fi
    apt-get update -q >/dev/null
    apt-get install -y -q --no-install-recommends "${need[@]}" >/dev/null
  else
    echo "check-aarch64: install ${need[*]}${need:+ and }zlib1g-dev:arm64 (dpkg --add-architecture arm64)" >&2
    exit 1
  fi
fi

out=build-aarch64
toolchain=$PWD/cmake/aarch64-linux-gnu-clang.cmake
# GoogleTest for the target, installed inside the build directory.
if [ ! -f $out/gtest/lib/cmake/GTest/GTestConfig.cmake ]; then
  cmake -S /usr/src/googletest -B $out/gtest-build -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DBUILD_GMOCK=OFF -DCMAKE_INSTALL_PREFIX="$PWD/$out/gtest" >/dev/null
  timeout 600 cmake --build $out/gtest-build -j "$jobs" >/dev/null
  cmake --install $out/gtest-build >/dev/null
fi
cmake -S . -B $out/framelift -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DFRAMELIFT_SIMD=OFF -DFRAMELIFT_WERROR=ON -DFRAMELIFT_BUILD_CLI=OFF -DCMAKE_PREFIX_PATH="$PWD/$out/gtest" >/dev/null
timeout 1200 cmake --build $out/framelift -j "$jobs"
file $out/framelift/libframelift.so* | grep -q "ARM aarch64" || { echo "check-aarch64: not an aarch64 build" >&2; exit 1; }
# The overlapping-call tests (the core's 16 threads, the media calls' 8) do not finish under
# qemu-user: Debian's qemu-aarch64 7.2 hangs in the first thread a program creates (a three-line
# std::thread program stalls at 100 % CPU after its first rt_sigprocmask, before any clone), so
# overlapping calls are checked natively and under ThreadSanitizer by check-tsan.sh.
timeout 1200 ctest --test-dir $out/framelift --output-on-failure -j "$jobs" --timeout 300 \
  -E '^(OverlappingCalls|OverlappingMediaCalls)\.'
echo "check-aarch64: the scalar aarch64 build passes $(ctest --test-dir $out/framelift -N | sed -n 's/^Total Tests: //p') tests under qemu-aarch64"
# The media call through the aarch64 shared library: the pictures of every container fixture equal
# those of a native build.
cmake -S . -B $out/native -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFRAMELIFT_BUILD_TESTS=OFF \
  -DFRAMELIFT_BUILD_CLI=OFF >/dev/null
cmake --build $out/native --target framelift -j "$jobs" >/dev/null
gcc -std=c99 -O2 -Iinclude tests/host/media_digest.c -L$out/native -lframelift -Wl,-rpath,"$PWD/$out/native" \
  -o $out/native/media_digest
clang --target=aarch64-linux-gnu -std=c99 -O2 -Iinclude tests/host/media_digest.c -L$out/framelift \
  -lframelift -o $out/framelift/media_digest
$out/native/media_digest tests/data/containers/* > $out/native/media.txt
qemu-aarch64 -L /usr/aarch64-linux-gnu -E LD_LIBRARY_PATH="$PWD/$out/framelift" $out/framelift/media_digest \
  tests/data/containers/* > $out/framelift/media.txt
diff $out/native/media.txt $out/framelift/media.txt
echo "check-aarch64: $(($(wc -l < $out/native/media.txt) - 1)) media calls give the native build's pictures under qemu-aarch64"
