#!/usr/bin/env bash
# Checks that the shared library exports exactly the documented symbols.
set -euo pipefail
library="${1:-build-test/libframelift.so}"
expected="DecodeLastPicture FrameliftEx Framelift GlobalAlloc GlobalFree GlobalLock GlobalSize GlobalUnlock"
actual=$(nm -D --defined-only "$library" | awk '{print $3}' | c++filt | sed -e 's/^framelift::\([A-Za-z]*\)(.*/\1/' | sort | tr '\n' ' ' | sed 's/ $//')
want=$(echo $expected | tr ' ' '\n' | sort | tr '\n' ' ' | sed 's/ $//')
if [ "$actual" != "$want" ]; then
  echo "check-exports: $library exports [$actual], expected [$want]" >&2
  exit 1
fi
echo "check-exports: $library exports exactly: $actual"
