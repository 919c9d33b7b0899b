#!/usr/bin/env bash
# Cross-builds framelift.dll for 32-bit and 64-bit Windows with MinGW-w64 through the toolchain files
# in cmake/toolchains/ (warnings as errors), checks each DLL's import table (KERNEL32.dll and the C
# runtime only), export table (the C names of include/framelift.h only), hardening bits and, on
# 32-bit, the stack realignment of its entry points; then runs the Windows host test under wine with
# each DLL alone beside the host in a fresh directory, and compares every bitmap with the Linux
# build's. Installs MinGW-w64 and wine with apt-get when run as root.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
source scripts/deps.sh

say() { echo "check-windows: $*"; }
die() { echo "check-windows: $*" >&2; exit 1; }

install_packages() {
  if [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -q >/dev/null
    apt-get install -y -q --no-install-recommends "$@" >/dev/null
  else
    die "install: $*"
  fi
}
if ! command -v i686-w64-mingw32-gcc-win32 >/dev/null || ! command -v x86_64-w64-mingw32-gcc-win32 >/dev/null; then
  say "installing MinGW-w64"
  install_packages g++-mingw-w64-i686-win32 g++-mingw-w64-x86-64-win32
fi
# wine runs both kinds of executable when both loaders are there; wine64 must be named, or apt
# may satisfy wine with the 32-bit loader alone.
if ! command -v wine >/dev/null || ! dpkg -s wine64 >/dev/null 2>&1 || ! dpkg -s wine32:i386 >/dev/null 2>&1; then
  say "installing wine"
  if [ "$(id -u)" = 0 ] && ! dpkg --print-foreign-architectures | grep -qx i386; then dpkg --add-architecture i386; fi
  install_packages wine wine64 wine32:i386
fi

streams=()
for stream in tests/data/corpus/*.m1v tests/data/corpus/*.m2v tests/data/corpus/*.mpg tests/data/corpus/*.ts \
              tests/data/fuzz/*; do
  [ -f "$stream" ] && streams+=("$root/$stream")
done

# The Linux build's digests, made now.
cmake -S . -B build-windows-ref -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFRAMELIFT_BUILD_TESTS=OFF \
  -DFRAMELIFT_BUILD_CLI=OFF >/dev/null
cmake --build build-windows-ref --target framelift
gcc -std=c99 -O2 -Wall -Wextra -Werror -Iinclude tests/host/bitmap_digest.c -Lbuild-windows-ref -lframelift \
  -Wl,-rpath,"$root/build-windows-ref" -o build-windows-ref/bitmap_digest
build-windows-ref/bitmap_digest "${streams[@]}" > build-windows-ref/digests.txt
# The media call over the container fixtures, from the Linux build.
media_files=()
for file in tests/data/containers/*; do media_files+=("$root/$file"); done
gcc -std=c99 -O2 -Wall -Wextra -Werror -Iinclude tests/host/media_digest.c -Lbuild-windows-ref -lframelift \
  -Wl,-rpath,"$root/build-windows-ref" -o build-windows-ref/media_digest
build-windows-ref/media_digest "${media_files[@]}" > build-windows-ref/media.txt

export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree=;mshtml="
WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/framelift-wine.XXXXXX")
export WINEPREFIX
cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  rm -rf "$WINEPREFIX"
}
trap cleanup EXIT

# Names in the DLL's export table, and the DLLs it imports.
exports_of() {
  "$1-objdump" -p "$2" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' | awk '/\[/ && !/Ordinal/ {print $NF}' \
    | sort | tr '\n' ' ' | sed 's/ $//'
}
imports_of() { "$1-objdump" -p "$2" | awk '/DLL Name:/ {print $3}' | sort | tr '\n' ' ' | sed 's/ $//'; }

want_exports="Framelift FrameliftEx FrameliftFreePlanes FrameliftImageFree FrameliftMediaDefaults FrameliftMediaPicture FrameliftMediaPictureFromPath FrameliftMediaStatusText FrameliftMediaThumbnailDefaults FrameliftPlanes FrameliftVersion"
for triple in i686-w64-mingw32 x86_64-w64-mingw32; do
  build="build-windows-${triple%%-*}"
  cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/$triple.cmake" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFRAMELIFT_WERROR=ON -DFRAMELIFT_BUILD_TESTS=OFF \
    -DFRAMELIFT_BUILD_CLI=OFF >/dev/null
  cmake --build "$build" --target framelift framelift_windows_host
  dll="$build/framelift.dll"
  [ -f "$build/libframelift.dll.a" ] || die "$triple: no import library libframelift.dll.a"

  imports=$(imports_of "$triple" "$dll")
  [ "$imports" = "KERNEL32.dll msvcrt.dll" ] || die "$triple: framelift.dll imports [$imports], expected [KERNEL32.dll msvcrt.dll]"
  exports=$(exports_of "$triple" "$dll")
  [ "$exports" = "$want_exports" ] || die "$triple: framelift.dll exports [$exports], expected [$want_exports]"
  flags="DYNAMIC_BASE NX_COMPAT"
  [ "$triple" = x86_64-w64-mingw32 ] && flags="$flags HIGH_ENTROPY_VA"
  characteristics=$("$triple-objdump" -p "$dll" | sed -n '/^DllCharacteristics/,/^[A-Z]/p')
  for flag in $flags; do
    grep -qw "$flag" <<<"$characteristics" || die "$triple: framelift.dll lacks DllCharacteristics $flag"
  done
  if [ "$triple" = i686-w64-mingw32 ]; then
    # A 32-bit caller guarantees 4-byte stack alignment only: each entry point realigns the stack in
    # its prologue (to 16, or to 8 where its body needs no more and it calls nothing that needs
    # more), unless it is a leaf that calls nothing and keeps no frame (a constant returned).
    disassembly=$("$triple-objdump" -d --no-show-raw-insn "$dll")
    for name in $want_exports; do
      body=$(awk -v f="<_$name>:" '$2 == f {p = 1; next} p && /^$/ {exit} p' <<<"$disassembly")
      head -n 8 <<<"$body" | grep -Eq 'and +\$0xfffffff[08],%esp' && continue
      awk '/\tret/ {exit} {print}' <<<"$body" | grep -Eq 'call|push|sub +.*,%esp' \
        && die "$triple: $name does not realign the stack"
    done
  fi

  # The DLL alone beside the host: a runtime DLL it needs but Windows lacks makes LoadLibrary fail.
  run=$(mktemp -d "${TMPDIR:-/tmp}/framelift-host.XXXXXX")
  cp "$dll" "$build/framelift_windows_host.exe" "$run/"
  wine_streams=()
  for stream in "${streams[@]}"; do wine_streams+=("Z:$stream"); done
  # The C runtime's text mode ends the host's lines with CR LF.
  (cd "$run" && wine ./framelift_windows_host.exe framelift.dll "${wine_streams[@]}" | tr -d '\r' > digests.txt) \
    || { rm -rf "$run"; die "$triple: the Windows host test failed"; }
  if ! diff build-windows-ref/digests.txt "$run/digests.txt"; then
    rm -rf "$run"
    die "$triple: bitmaps differ from the Linux build's"
  fi
  # The media call through the DLL: files opened by their paths (CreateFileW), every container.
  "$triple-gcc-win32" -std=c99 -O2 -Wall -Wextra -Werror -Iinclude tests/host/media_digest.c -L"$build" -lframelift \
    -o "$run/media_digest.exe"
  wine_files=()
  for file in "${media_files[@]}"; do wine_files+=("Z:$file"); done
  (cd "$run" && wine ./media_digest.exe "${wine_files[@]}" | tr -d '\r' > media.txt) \
    || { rm -rf "$run"; die "$triple: the media host failed"; }
  if ! diff build-windows-ref/media.txt "$run/media.txt"; then
    rm -rf "$run"
    die "$triple: the media call's pictures differ from the Linux build's"
  fi
  rm -rf "$run"

  # The install tree: a host links the import library found through pkg-config, and the C++
  # wrapper over the planes call, then runs beside the installed DLL alone.
  prefix="$build/install-test"
  rm -rf "$prefix"
  cmake --install "$build" --prefix "$root/$prefix" >/dev/null
  for file in bin/framelift.dll lib/libframelift.dll.a include/framelift.h include/framelift_planes.h \
              lib/pkgconfig/framelift.pc lib/cmake/framelift/frameliftConfig.cmake \
              lib/cmake/framelift/frameliftTargets.cmake; do
    [ -f "$prefix/$file" ] || die "$triple: cmake --install gives no $file"
  done
  pc=$(PKG_CONFIG_LIBDIR="$root/$prefix/lib/pkgconfig" pkg-config --cflags --libs framelift)
  run=$(mktemp -d "${TMPDIR:-/tmp}/framelift-host.XXXXXX")
  cp "$prefix/bin/framelift.dll" "$run/"
  # shellcheck disable=SC2086
  "$triple-gcc-win32" -std=c99 -O2 -Wall -Wextra -Werror tests/host/host_smoke.c $pc -o "$run/host_smoke.exe"
  # shellcheck disable=SC2086
  "$triple-g++-win32" -std=c++17 -O2 -Wall -Wextra -Werror tests/cli/install_host/host.cpp $pc \
    -static-libgcc -static-libstdc++ -o "$run/install_host.exe"
  (cd "$run" && wine ./host_smoke.exe && wine ./install_host.exe && wine ./install_host.exe "Z:$root/samples/m1_cif_1pic.m1v") \
    | tr -d '\r' || { rm -rf "$run"; die "$triple: hosts linked against the installed import library failed"; }
  rm -rf "$run" "$prefix"
  say "$triple: framelift.dll imports only $imports, exports only $exports, has $flags;" \
      "${#streams[@]} streams give the Linux build's bitmaps and ${#media_files[@]} files its media call's pictures under wine; the install links and runs"
done
