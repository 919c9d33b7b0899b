#!/usr/bin/env bash
# Installs the build into a temporary prefix, checks the installed files, builds a host program
# against it with pkg-config and with find_package, runs both and the installed framelift tool.
# Arguments: BUILD_DIR WORK_DIR HOST_SOURCE_DIR TEST_DATA_DIR CMAKE CXX [CXXFLAGS]
set -euo pipefail
build="$1" work="$2" host="$3" data="$4" cmake="$5" cxx="$6" flags="${7:-}"
fail() { echo "install test: $*" >&2; exit 1; }

rm -rf "$work"
mkdir -p "$work"
prefix="$work/prefix"
"$cmake" --install "$build" --prefix "$prefix" >"$work/install.log" || { cat "$work/install.log" >&2; fail "cmake --install failed"; }

libdir=$(dirname "$(find "$prefix" -name 'libframelift.so.*.*' -type f | head -n 1)")
[ -d "$libdir" ] || fail "no versioned shared library installed"
so=$(readelf -d "$libdir"/libframelift.so.*.* | sed -n 's/.*SONAME.*\[\(.*\)\]/\1/p')
[ -n "$so" ] && [ -L "$libdir/$so" ] || fail "soname link $so missing"
[ -L "$libdir/libframelift.so" ] || fail "development link libframelift.so missing"
for file in include/framelift.h include/framelift_planes.h include/framelift_media.h bin/framelift share/man/man1/framelift.1 \
            share/thumbnailers/framelift.thumbnailer; do
  [ -f "$prefix/$file" ] || fail "$file not installed"
done
[ -f "$libdir/pkgconfig/framelift.pc" ] || fail "framelift.pc not installed"
[ -f "$libdir/cmake/framelift/frameliftConfig.cmake" ] || fail "frameliftConfig.cmake not installed"
grep -qx 'Exec=framelift --format png --thumbnail %s %i -o %o' "$prefix/share/thumbnailers/framelift.thumbnailer" \
  || fail "thumbnailer entry has no Exec line"

stream="$data/corpus/m1_cif_1pic.m1v"
export LD_LIBRARY_PATH="$libdir${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"

# pkg-config
export PKG_CONFIG_PATH="$libdir/pkgconfig"
[ "$(pkg-config --modversion framelift)" != "" ] || fail "pkg-config does not know framelift"
# shellcheck disable=SC2046,SC2086
"$cxx" -std=c++17 $flags "$host/host.cpp" -o "$work/host_pkgconfig" $(pkg-config --cflags --libs framelift) \
  || fail "host build with pkg-config failed"
"$work/host_pkgconfig" || fail "pkg-config host: refused input"
"$work/host_pkgconfig" "$stream" || fail "pkg-config host: no picture"

# find_package
"$cmake" -S "$host" -B "$work/host_build" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_CXX_COMPILER="$cxx" \
  -DCMAKE_CXX_FLAGS="$flags" \
  >"$work/host_configure.log" || { cat "$work/host_configure.log" >&2; fail "find_package(framelift) failed"; }
"$cmake" --build "$work/host_build" >"$work/host_build.log" || { cat "$work/host_build.log" >&2; fail "host build with find_package failed"; }
"$work/host_build/host" || fail "find_package host: refused input"
"$work/host_build/host" "$stream" || fail "find_package host: no picture"

# The installed tool finds its library through its run path, without LD_LIBRARY_PATH.
unset LD_LIBRARY_PATH
"$prefix/bin/framelift" --version | grep -q '^framelift ' || fail "installed tool: --version"
"$prefix/bin/framelift" --format png --size 128 "$stream" -o "$work/thumb" || fail "installed tool: thumbnail"
[ "$(head -c 8 "$work/thumb" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "installed tool: not a PNG"
echo "install test: ok"
