#!/usr/bin/env bash
# Checks that the shared library exports exactly the documented C symbols: the names are compared
# raw, so any C++ (mangled) symbol makes the check fail.
set -euo pipefail
library="${1:-build-test/libframelift.so}"
expected="Framelift FrameliftEx FrameliftFreePlanes FrameliftPlanes FrameliftImageFree FrameliftMediaDefaults FrameliftMediaPicture FrameliftMediaPictureFromPath FrameliftMediaStatusText FrameliftMediaThumbnailDefaults FrameliftVersion GlobalAlloc GlobalFree GlobalLock GlobalSize GlobalUnlock"
actual=$(nm -D --defined-only "$library" | awk '{print $3}' | sort | tr '\n' ' ' | sed 's/ $//')
want=$(echo $expected | tr ' ' '\n' | sort | tr '\n' ' ' | sed 's/ $//')
if [ "$actual" != "$want" ]; then
  echo "check-exports: $library exports [$actual], expected [$want]" >&2
  exit 1
fi
echo "check-exports: $library exports exactly (C names only): $actual"
