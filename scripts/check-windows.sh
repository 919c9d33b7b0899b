#!/usr/bin/env bash
# Cross-builds framelift.dll for 32-bit and 64-bit Windows with MinGW-w64 through the toolchain files
# in cmake/toolchains/ (warnings as errors), checks each DLL's import table (KERNEL32.dll and the C
# runtime only), export table (the C names of include/framelift.h only), hardening bits and, on
# 32-bit, the stack realignment of its entry points; then runs the Windows host test under wine with
# each DLL alone beside the host in a fresh directory, and compares every bitmap with the Linux
# build's.
#
# Then the shell thumbnail handler framelift_thumbnail.dll (windows/thumbnail/), built beside each
# framelift.dll: its imports (system DLLs only), exports (the five Dll* entry points), hardening
# bits and 32-bit stack realignment; the NSIS installer (windows/installer/) with both DLLs; and,
# in the fresh wine prefix, the installer run silently, both registry views read with reg query,
# regsvr32 /i for the opt-in file types, per architecture the STA host tests/windows/thumbnail_host.cpp
# (look-up from each file type, activation, bitmaps at 32, 96, 256 and 1024 from memory and file
# streams equal to the Linux tool's --thumbnail pictures, damaged inputs, a rename while the
# handler holds the file, 200 calls without growth), one architecture unregistered while the other
# keeps working, and the uninstaller leaving no key of ours and the handler found before put back.
# These checks end with "N passed, N failed".
#
# Installs MinGW-w64, wine and NSIS with apt-get when run as root.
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
if ! command -v makensis >/dev/null; then
  say "installing NSIS"
  install_packages nsis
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
imports_of() { "$1-objdump" -p "$2" | awk '/DLL Name:/ {print $3}' | LC_ALL=C sort | tr '\n' ' ' | sed 's/ $//'; }
# The functions the DLL imports from system DLL $3.
functions_of() {
  "$1-objdump" -p "$2" | awk -v dll="$3" '/DLL Name:/ {inside = $3 == dll; next} inside && NF == 0 {inside = 0}
    inside && $1 ~ /^[0-9a-f]+$/ {print $NF}' | LC_ALL=C sort | tr '\n' ' ' | sed 's/ $//'
}
# realigns TRIPLE DLL SYMBOL: every 32-bit function whose symbol line (demangled, objdump -C) holds
# SYMBOL realigns the stack to 16 bytes among its first instructions, after the saved registers, as
# a caller guarantees only 4-byte alignment; a function that calls nothing (no call, no jump to the
# start of another function) and moves no aligned vector needs none. Prints the functions that fail.
realigns() {
  local bad
  bad=$("$1-objdump" -d -C --no-show-raw-insn "$2" | awk -v f="$3" '
    function finish() { if (p) { matched++; if (needs && !ok) bad = bad " " name } p = 0 }
    /^[0-9a-f]+ </ { finish(); p = index($0, f) > 0; name = $0; n = 0; needs = 0; ok = 0; next }
    p { if (++n <= 8 && /and +\$0xfffffff0,%esp/) ok = 1
        if (/call|mov(aps|apd|dqa)/ || /jmp +[0-9a-f]+ <[^>+]*>$/) needs = 1 }
    END { finish(); if (!matched) print "no such function"; else if (bad != "") print bad }')
  [ -z "$bad" ] || { echo "$bad"; return 1; }
}

# The thumbnail handler's checks are counted.
passed=0
failed=0
pass() { passed=$((passed + 1)); }
fail() {
  failed=$((failed + 1))
  echo "check-windows: FAIL: $*" >&2
}
# check WHAT COMMAND...: one check, passed when COMMAND succeeds.
check() {
  local what=$1
  shift
  if "$@"; then pass; else fail "$what"; fi
}
thumbnail_exports="DllCanUnloadNow DllGetClassObject DllInstall DllRegisterServer DllUnregisterServer"
thumbnail_imports="ADVAPI32.dll GDI32.dll KERNEL32.dll SHELL32.dll msvcrt.dll"

want_exports="Framelift FrameliftEx FrameliftFreePlanes FrameliftImageFree FrameliftMediaDefaults FrameliftMediaPicture FrameliftMediaPictureFromPath FrameliftMediaStatusText FrameliftMediaThumbnailDefaults FrameliftPlanes FrameliftVersion"
for triple in i686-w64-mingw32 x86_64-w64-mingw32; do
  build="build-windows-${triple%%-*}"
  cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/$triple.cmake" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFRAMELIFT_WERROR=ON -DFRAMELIFT_BUILD_TESTS=OFF \
    -DFRAMELIFT_BUILD_CLI=OFF >/dev/null
  cmake --build "$build" --target framelift framelift_windows_host framelift_thumbnail framelift_thumbnail_host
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
  for file in bin/framelift.dll bin/framelift_thumbnail.dll lib/libframelift.dll.a include/framelift.h \
              include/framelift_planes.h \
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

  # The thumbnail handler: system DLLs only; no GDI object but the bitmap it hands over (wine
  # counts no GDI objects, so the host's count is checked on Windows only).
  thumb="$build/framelift_thumbnail.dll"
  [ -f "$thumb" ] || die "$triple: no framelift_thumbnail.dll beside framelift.dll"
  imports=$(imports_of "$triple" "$thumb")
  check "$triple: framelift_thumbnail.dll imports [$imports], expected [$thumbnail_imports]" \
    test "$imports" = "$thumbnail_imports"
  gdi=$(functions_of "$triple" "$thumb" GDI32.dll)
  check "$triple: framelift_thumbnail.dll calls GDI's [$gdi], expected [CreateDIBSection DeleteObject]" \
    test "$gdi" = "CreateDIBSection DeleteObject"
  exports=$(exports_of "$triple" "$thumb")
  check "$triple: framelift_thumbnail.dll exports [$exports], expected [$thumbnail_exports]" \
    test "$exports" = "$thumbnail_exports"
  characteristics=$("$triple-objdump" -p "$thumb" | sed -n '/^DllCharacteristics/,/^[A-Z]/p')
  for flag in $flags; do
    check "$triple: framelift_thumbnail.dll lacks DllCharacteristics $flag" grep -qw "$flag" <<<"$characteristics"
  done
  if [ "$triple" = i686-w64-mingw32 ]; then
    # The exports and every COM method (a non-virtual thunk of the second interface jumps to its method).
    for name in "<DllGetClassObject@12>:" "<DllCanUnloadNow@0>:" "<DllRegisterServer@0>:" "<DllUnregisterServer@0>:" \
                "<DllInstall@8>:" ThumbnailProvider::{QueryInterface,AddRef,Release,Initialize,GetThumbnail} \
                ClassFactory::{QueryInterface,AddRef,Release,CreateInstance,LockServer}; do
      [[ $name == *::* ]] && name="$name("
      check "$triple: $name does not realign the stack" realigns "$triple" "$thumb" "$name"
    done
  fi
done

# --- The thumbnail handler under wine ---------------------------------------------------------
# Built with both DLLs; run in this run's fresh prefix, whose registry nothing else has written.
version=$(sed -n 's/^project(framelift VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
installer="$root/build-windows-installer/framelift-thumbnail-setup.exe"
mkdir -p build-windows-installer
makensis -V2 -DDLL32="$root/build-windows-i686/framelift_thumbnail.dll" \
  -DDLL64="$root/build-windows-x86_64/framelift_thumbnail.dll" -DVERSION="$version" -DOUTFILE="$installer" \
  windows/installer/framelift_thumbnail.nsi || die "makensis failed"

# What Microsoft documents (IThumbnailProvider names the handler's ShellEx key) and the issue asks.
shellex="{E357FCCD-A995-4576-B01F-234630154E96}"
mpeg_types=".mpg .mpeg .mpe .m1v .m2v .mpv .vob .mod .tod .m2t"
opt_in_types=".ts .m2ts .mts .mkv .mp4"
host64="$root/build-windows-x86_64/framelift_thumbnail_host.exe"
host32="$root/build-windows-i686/framelift_thumbnail_host.exe"
clsid=$(wine "$host64" --print-clsid | tr -d '\r')
dll64='C:\Program Files\framelift\framelift_thumbnail.dll'
dll32='C:\Program Files\framelift\x86\framelift_thumbnail.dll'
installed="$WINEPREFIX/drive_c/Program Files/framelift"
approved='HKLM\Software\Microsoft\Windows\CurrentVersion\Shell Extensions\Approved'
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\framelift-thumbnail'
# A handler the .vob and .tod types had before ours (to be put back on .vob), and one that takes
# .tod over after ours (to be left alone).
earlier="{0BADC0DE-5EED-4000-8000-000000000024}"
later="{0BADC0DE-5EED-4000-8000-000000000042}"

# reg_value VIEW KEY [NAME]: the data of value NAME (the default value without NAME) of KEY in the
# 32-bit or 64-bit registry view, or nothing when there is no such value.
reg_value() {
  local option=(/ve)
  [ $# -ge 3 ] && option=(/v "$3")
  { wine reg query "$2" "${option[@]}" /reg:"$1" 2>/dev/null || true; } | tr -d '\r' \
    | sed -n 's/^    .*    REG_[A-Z_]*    //p' | head -n 1
}
reg_has_key() { wine reg query "$2" /reg:"$1" >/dev/null 2>&1; }
lacks_key() { ! reg_has_key "$@"; }
fails() { ! "$@"; }
handler_of() { reg_value "$1" "HKLM\Software\Classes\\$2\ShellEx\\$shellex"; }
# Both views give the type our handler (the ShellEx keys are shared), or neither does.
check_types() {
  local want=$1 type view handler
  shift
  for type in "$@"; do
    for view in 32 64; do
      handler=$(handler_of $view "$type")
      if [ "$want" = ours ]; then
        check "$type: the $view-bit view's thumbnail handler is [$handler], not ours" test "$handler" = "$clsid"
      else
        check "$type: the $view-bit view still names our handler" test "$handler" != "$clsid"
      fi
    done
  done
}
# The class in view $1 leads to DLL $2, apartment-threaded, and is approved.
check_class() {
  local server="HKLM\Software\Classes\CLSID\\$clsid\InprocServer32" value
  value=$(reg_value "$1" "$server")
  check "$1-bit view: InprocServer32 is [$value], not $2" test "$value" = "$2"
  value=$(reg_value "$1" "$server" ThreadingModel)
  check "$1-bit view: ThreadingModel is [$value], not Apartment" test "$value" = Apartment
  check "$1-bit view: the class is not among the approved shell extensions" test -n "$(reg_value "$1" "$approved" "$clsid")"
}
check_no_class() {
  check "$1-bit view: the class is still registered" lacks_key "$1" "HKLM\Software\Classes\CLSID\\$clsid"
  check "$1-bit view: the class is still approved" test -z "$(reg_value "$1" "$approved" "$clsid")"
}
# run_host 32|64 DLL ARGS...: the host's own counts join ours; a host that ends early is a failure.
run_host() {
  local host=$host64 out counts
  [ "$1" = 32 ] && host=$host32
  out=$(wine "$host" --dll "$2" "${@:3}" | tr -d '\r') || true
  [ -n "$out" ] && echo "$out"
  counts=$(grep -Eo '[0-9]+ passed, [0-9]+ failed$' <<<"$out" | tail -n 1)
  if [ -z "$counts" ]; then
    fail "the $1-bit host ended without its counts"
    return
  fi
  passed=$((passed + ${counts%% passed*}))
  counts=${counts#*passed, }
  failed=$((failed + ${counts%% failed}))
}

good=(tests/data/corpus/m2_ps.mpg tests/data/corpus/m2_1080_30.m2v tests/data/corpus/m1_cif_1pic.m1v
      tests/data/containers/clip.ts tests/data/containers/clip.mp4)
bad=(tests/data/containers/h264.*)
maybe=(tests/data/fuzz/*)
# The Linux tool's thumbnails, the pixels the handler must give. The tool is the test build's
# (scripts/test.sh; CI has just built it, and ninja brings it up to date), or else one of its own.
if [ -f build-test/build.ninja ]; then
  tool_build=build-test
else
  tool_build=build-windows-tool
  cmake -S . -B "$tool_build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFRAMELIFT_BUILD_TESTS=OFF >/dev/null
fi
cmake --build "$tool_build" --target framelift_cli
refs="$root/build-windows-ref/thumbnails"
rm -rf "$refs"
mkdir -p "$refs"
for file in "${good[@]}"; do
  for size in 32 96 256 1024; do
    "$tool_build/cli/framelift" --thumbnail "$size" --format ppm "$file" -o "$refs/$(basename "$file").$size.ppm" \
      || die "the Linux tool gives no $size thumbnail of $file"
  done
done
wine_paths() { local file; for file in "$@"; do echo "Z:$root/$file"; done; }
mapfile -t wine_good < <(wine_paths "${good[@]}")
mapfile -t wine_bad < <(wine_paths "${bad[@]}")
mapfile -t wine_maybe < <(wine_paths "${maybe[@]}")
work=$(mktemp -d "${TMPDIR:-/tmp}/framelift-thumbnail.XXXXXX")

for type in .vob .tod; do
  wine reg add "HKLM\Software\Classes\\$type\ShellEx\\$shellex" /ve /d "$earlier" /f /reg:64 >/dev/null
done
check "the installer fails silently" wine "$installer" /S
check "the installer leaves no 64-bit DLL" cmp -s "$installed/framelift_thumbnail.dll" build-windows-x86_64/framelift_thumbnail.dll
check "the installer leaves no 32-bit DLL" cmp -s "$installed/x86/framelift_thumbnail.dll" build-windows-i686/framelift_thumbnail.dll
check "the installer leaves no uninstaller" test -f "$installed/uninstall.exe"
check "the installer makes no uninstall entry" test -n "$(reg_value 64 "$uninstall_key" QuietUninstallString)"
check_class 64 "$dll64"
check_class 32 "$dll32"
# shellcheck disable=SC2086
check_types ours $mpeg_types
# shellcheck disable=SC2086
check_types none $opt_in_types
check ".vob: the handler it had is not kept" \
  test "$(reg_value 64 "HKLM\Software\Classes\.vob\ShellEx\\$shellex" FrameliftPrevious)" = "$earlier"

# Opt-in types through DllInstall; /n leaves DllRegisterServer alone.
check "regsvr32 /i:ts,m2ts fails" wine regsvr32 /s /n /i:ts,m2ts "$dll64"
check_types ours .ts .m2ts
check "regsvr32 /u /n /i:ts fails" wine regsvr32 /s /u /n /i:ts "$dll64"
check_types none .ts
check_types ours .m2ts
check "regsvr32 /i:avi succeeds" fails wine regsvr32 /s /n /i:avi "$dll64"
check "regsvr32 /i:avi makes a key" lacks_key 64 "HKLM\Software\Classes\.avi\ShellEx\\$shellex"

say "thumbnail handler: the STA hosts"
# shellcheck disable=SC2086
host_types=(--present $mpeg_types .m2ts --absent .ts .mts .mkv .mp4)
for view in 64 32; do
  dll=$dll64
  [ $view = 32 ] && dll=$dll32
  run_host $view "$dll" --refs "Z:$refs" --work "Z:$work" "${host_types[@]}" --good "${wine_good[@]}" \
    --bad "${wine_bad[@]}" --maybe "${wine_maybe[@]}"
done

# One architecture unregistered: the other keeps its class, the file types and its hosts' pictures.
for view in 32 64; do
  dll=$dll32 other=64 other_dll=$dll64
  [ $view = 64 ] && dll=$dll64 other=32 other_dll=$dll32
  check "regsvr32 /u of the $view-bit DLL fails" wine regsvr32 /s /u "$dll"
  check_no_class $view
  check_class $other "$other_dll"
  # shellcheck disable=SC2086
  check_types ours $mpeg_types .m2ts
  run_host $other "$other_dll" --quick --refs "Z:$refs" "${host_types[@]}" --good "${wine_good[0]}"
  check "regsvr32 of the $view-bit DLL fails" wine regsvr32 /s "$dll"
done

wine reg add "HKLM\Software\Classes\.tod\ShellEx\\$shellex" /ve /d "$later" /f /reg:64 >/dev/null
# The uninstaller runs from a copy of itself, which it starts and leaves; its last step removes the
# uninstall entry.
check "the uninstaller fails" wine "$installed/uninstall.exe" /S
for _ in $(seq 1 60); do
  reg_has_key 64 "$uninstall_key" || break
  sleep 0.5
done
check "the uninstall entry stays" lacks_key 64 "$uninstall_key"
check "the uninstaller leaves files" test ! -e "$installed"
check_no_class 64
check_no_class 32
# shellcheck disable=SC2086
for type in $mpeg_types $opt_in_types; do
  [ "$type" = .vob ] || [ "$type" = .tod ] && continue
  for view in 32 64; do
    check "$type: the $view-bit view keeps a ShellEx key of ours" \
      lacks_key $view "HKLM\Software\Classes\\$type\ShellEx\\$shellex"
  done
done
check ".vob: the handler it had is not put back" \
  test "$(reg_value 64 "HKLM\Software\Classes\.vob\ShellEx\\$shellex")" = "$earlier"
check ".tod: the handler that took it over is not left alone" \
  test "$(reg_value 64 "HKLM\Software\Classes\.tod\ShellEx\\$shellex")" = "$later"
for type in .vob .tod; do
  check "$type: FrameliftPrevious stays" \
    test -z "$(reg_value 64 "HKLM\Software\Classes\\$type\ShellEx\\$shellex" FrameliftPrevious)"
done
rm -rf "$work"

echo "check-windows: $passed passed, $failed failed"
[ "$failed" = 0 ]
