#!/usr/bin/env bash
# No function in src/ or cli/ (the library and the tool) has 80 lines or more, counted from its
# opening brace to its closing one, both included (clang-tidy's readability-function-size, whose
# count leaves out the last line). Lists every function that has, longest first; exits 1 when there
# is one, unless given --report-only.
set -euo pipefail
cd "$(dirname "$0")/.."
limit=80
report_only=0
[ "${1:-}" = --report-only ] && report_only=1
build=build-function-length
if ! command -v clang-tidy >/dev/null || ! command -v clang++ >/dev/null; then
  echo "check-function-length: needs clang-tidy and clang++ (apt-get install clang clang-tidy)" >&2
  exit 2
fi
cmake -S . -B "$build" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_EXPORT_COMPILE_COMMANDS=ON -DFRAMELIFT_BUILD_TESTS=OFF >/dev/null
config="{Checks: '-*,readability-function-size', CheckOptions: [{key: readability-function-size.LineThreshold, value: $((limit - 2))}]}"
# Each run of clang-tidy writes a file of its own, so that the runs' warnings and their notes never
# interleave (the notes give the lengths of the warnings before them).
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export FL_BUILD="$build" FL_CONFIG="$config" FL_FILTER="^$PWD/(src|cli)/" FL_TMP="$tmp"
git ls-files --cached --others --exclude-standard 'src/*.cpp' 'cli/*.cpp' | xargs -P 6 -n 4 bash -c \
  'clang-tidy -p "$FL_BUILD" --quiet --config="$FL_CONFIG" --header-filter="$FL_FILTER" "$@" \
     > "$(mktemp "$FL_TMP/tidy.XXXXXX")" 2>&1 || true' _
tidy=$(cat "$tmp"/tidy.*)
if grep -q ' error: ' <<<"$tidy"; then
  echo "check-function-length: clang-tidy could not read every file:" >&2
  grep ' error: ' <<<"$tidy" >&2
  exit 2
fi
found=$(awk -v root="$PWD/" '
          /warning: function .* exceeds recommended size/ {
            split($0, a, ":"); file = a[1]; sub(root, "", file); line = a[2]
            match($0, /function \x27[^\x27]*\x27/); name = substr($0, RSTART + 10, RLENGTH - 11)
          }
          /note: [0-9]+ lines including whitespace and comments/ && name != "" {
            match($0, /[0-9]+ lines/); n = substr($0, RSTART, RLENGTH - 6) + 1
            printf "%d %s:%s %s\n", n, file, line, name; name = ""
          }' <<<"$tidy" | sort -u | sort -k1,1nr -k2,2)
if [ -z "$found" ]; then
  echo "check-function-length: no function in src/ or cli/ has $limit lines or more"
  exit 0
fi
echo "check-function-length: functions in src/ or cli/ of $limit lines or more (lines, place, name):" >&2
echo "$found" | sed 's/^/  /' >&2
[ "$report_only" = 1 ] && exit 0
exit 1
