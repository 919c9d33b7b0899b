#!/usr/bin/env bash
# The tool is a client of the public headers: every file of cli/ includes only its own headers and
# those of include/, never the library's internals under src/.
set -euo pipefail
cd "$(dirname "$0")/.."
bad=0
while IFS= read -r line; do
  file=${line%%:*}
  header=$(sed -E 's/.*#include "([^"]+)".*/\1/' <<<"$line")
  if [ ! -f "cli/$header" ] && [ ! -f "include/$header" ]; then
    echo "check-cli-includes: $file includes \"$header\", which is neither in cli/ nor in include/" >&2
    bad=1
  fi
done < <(grep -rH '#include "' cli --include='*.cpp' --include='*.h')
[ "$bad" = 0 ] && echo "check-cli-includes: cli/ includes only its own and the public headers"
exit "$bad"
