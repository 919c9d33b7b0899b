#!/usr/bin/env bash
# Reads the built shared library and tool and fails when a hardening measure of the default build
# (cmake/hardening.cmake) is missing from them:
#   full RELRO      a GNU_RELRO segment (readelf -l) and immediate binding: BIND_NOW / FLAGS_1 NOW
#                   (readelf -d)
#   stack protector __stack_chk_fail imported (readelf --dyn-syms); with debug information, every
#                   compilation unit's producer string names -fstack-protector-strong
#   fortified calls checked *_chk variants imported (required of the tool), and no call writing to
#                   a stream (printf, fprintf, ...) left unchecked: _FORTIFY_SOURCE=2 always replaces
#                   those. Calls into buffers stay plain where the size is unknown at compile time or
#                   proven sufficient, so a file may have none to check.
#   CET (x86)       the IBT and SHSTK property note (readelf -n). When the C library's own start
#                   files carry no such note (Debian 12's crti.o does not), the linker must drop it
#                   from every output; then every object file of ours must carry it instead.
#   PIE             the tool is a position-independent executable
# Usage: scripts/check-hardening.sh [BUILD_DIR]   (default build-test, as scripts/test.sh builds it)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build-test}"
library="$build/libframelift.so"
tool="$build/cli/framelift"
failures=0
fail() {
  echo "check-hardening: $1: $2" >&2
  failures=$((failures + 1))
}
for f in "$library" "$tool"; do
  [ -f "$f" ] || { echo "check-hardening: $f not found (build first)" >&2; exit 1; }
done

x86=0
case "$(readelf -hW "$library" | sed -n 's/^ *Machine: *//p')" in
  *X86-64* | *80386*) x86=1 ;;
esac
crti="$(${CC:-cc} -print-file-name=crti.o 2>/dev/null || true)"
start_files_marked=0
if [ -f "$crti" ] && readelf -nW "$crti" | grep -q 'x86 feature:.*IBT.*SHSTK'; then start_files_marked=1; fi

# Object files each output was linked from (CMake's object directories).
objects_of() {
  case "$1" in
    "$library") find "$build/CMakeFiles/framelift.dir" -name '*.o' ;;
    "$tool") find "$build/cli/CMakeFiles/framelift_cli.dir" "$build/cli/CMakeFiles/framelift_cli_parts.dir" -name '*.o' ;;
  esac
}

# Calls to a stream, which fortification always checks (for %n in writable formats); a call into
# a buffer (snprintf, memcpy, ...) stays plain where the compiler proves its size sufficient.
always_checked='printf|fprintf|vprintf|vfprintf|dprintf|vdprintf|syslog|vsyslog'

for f in "$library" "$tool"; do
  before=$failures
  dynamic="$(readelf -dW "$f")"
  if ! grep -Eq '\(FLAGS\).*BIND_NOW|\(FLAGS_1\).*Flags:.* NOW|\(BIND_NOW\)' <<<"$dynamic"; then
    fail "$f" "no immediate binding (BIND_NOW / FLAGS_1 NOW): link with -z now"
  fi
  readelf -lW "$f" | grep -q GNU_RELRO || fail "$f" "no GNU_RELRO segment: link with -z relro"

  imports="$(readelf --dyn-syms -W "$f" | awk '$7 == "UND" { sub(/@.*/, "", $8); print $8 }' | sort -u)"
  grep -qx '__stack_chk_fail' <<<"$imports" || fail "$f" "no stack protector (__stack_chk_fail not imported)"
  checked="$(grep -E '^__.*_chk$' <<<"$imports" | grep -vx '__stack_chk_fail' | tr '\n' ' ' || true)"
  # glibc's checked printf wrappers need GCC's __builtin_va_arg_pack: clang builds have none.
  clang=0
  readelf -p .comment "$f" 2>/dev/null | grep -q 'clang version' && clang=1
  if [ "$clang" = 0 ]; then
    unchecked="$(grep -Ex "$always_checked" <<<"$imports" | tr '\n' ' ' || true)"
    [ -z "$unchecked" ] || fail "$f" "unfortified calls: $unchecked(build with -D_FORTIFY_SOURCE=2 and optimisation)"
    if [ "$f" = "$tool" ] && [ -z "$checked" ]; then fail "$f" "no fortified (*_chk) call imported"; fi
  fi

  # GCC's producer strings (debug builds record the compiler switches) must all name the protector.
  producers="$(readelf --debug-dump=info "$f" 2>/dev/null | grep -E 'DW_AT_producer.*GNU C' || true)"
  if [ -n "$producers" ]; then
    missing="$(grep -c -v -- '-fstack-protector-strong' <<<"$producers" || true)"
    [ "$missing" = 0 ] || fail "$f" "$missing compilation unit(s) built without -fstack-protector-strong"
  fi

  cet="start files unmarked"
  if [ "$x86" = 1 ]; then
    if readelf -nW "$f" | grep -q 'x86 feature:.*IBT.*SHSTK'; then
      cet="IBT SHSTK"
    elif [ "$start_files_marked" = 1 ]; then
      fail "$f" "no IBT/SHSTK property note although the start files carry one: build with -fcf-protection"
    else
      unmarked=0
      count=0
      while IFS= read -r object; do
        count=$((count + 1))
        readelf -nW "$object" | grep -q 'x86 feature:.*IBT.*SHSTK' || unmarked=$((unmarked + 1))
      done < <(objects_of "$f")
      if [ "$count" = 0 ]; then
        fail "$f" "no object files found to check for IBT/SHSTK marking"
      elif [ "$unmarked" != 0 ]; then
        fail "$f" "$unmarked of $count object file(s) without the IBT/SHSTK note: build with -fcf-protection"
      else
        cet="IBT SHSTK in all $count objects (the C library's start files are unmarked, so the link drops it)"
      fi
    fi
  else
    cet="not x86"
  fi
  if [ "$failures" = "$before" ]; then
    echo "check-hardening: $f: full RELRO, stack protector, fortified calls: ${checked:-none applicable}; CET: $cet"
  fi
done

readelf -hW "$tool" | grep -Eq 'Type: *DYN' || fail "$tool" "not a position-independent executable"

if [ "$failures" != 0 ]; then
  echo "check-hardening: $failures protection(s) missing" >&2
  exit 1
fi
