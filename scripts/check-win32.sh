#!/usr/bin/env bash
# Cross-builds the library as a 32-bit Windows DLL with MinGW-w64 (warnings as errors), checks
# that it exports exactly the documented functions, and links the C host program against it.
set -euo pipefail
cd "$(dirname "$0")/.."
cxx=i686-w64-mingw32-g++-posix
cc=i686-w64-mingw32-gcc-posix
if ! command -v "$cxx" >/dev/null; then
  if [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null; then
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends g++-mingw-w64-i686-posix >/dev/null
  else
    echo "check-win32: install g++-mingw-w64-i686-posix" >&2
    exit 1
  fi
fi
out=build-win32
mkdir -p "$out"
sources=$(ls src/*/*.cpp src/decode/tables/*.cpp)
# shellcheck disable=SC2086
"$cxx" -std=c++17 -O2 -Wall -Wextra -Werror -shared -DFRAMELIFT_BUILDING -Isrc -Iinclude $sources \
  -static-libgcc -static-libstdc++ -o "$out/framelift.dll" -Wl,--out-implib,"$out/libframelift.dll.a"
"$cc" -std=c99 -O2 -Wall -Wextra -Werror -Iinclude tests/host/host_smoke.c -L"$out" -lframelift -o "$out/host_smoke.exe"
exports=$(i686-w64-mingw32-objdump -p "$out/framelift.dll" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' \
  | awk '/\[/ && !/Ordinal/ {print $NF}' | sort | tr '\n' ' ' | sed 's/ $//')
want="Framelift FrameliftEx _ZN9framelift17DecodeLastPictureEPKhjPVKi"
if [ "$exports" != "$want" ]; then
  echo "check-win32: framelift.dll exports [$exports], expected [$want]" >&2
  exit 1
fi
echo "check-win32: 32-bit framelift.dll builds and exports exactly: $exports"
