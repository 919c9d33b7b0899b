#!/usr/bin/env bash
# The Python package as a user gets it: Debian's Python packages (installed with apt-get when run as
# root), a wheel built from the tree with Debian's interpreter and no network, installed into a
# fresh virtual environment, then the tests of tests/python against that installation.
#
# The library and the tool come from build-test when scripts/test.sh has made it (only brought up
# to date here), else from build-python. Extra arguments go to pytest.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh

packages=(python3-setuptools python3-wheel python3-build python3-numpy python3-pil python3-pytest
          python3-pytest-timeout python3-distributed python3-venv)
missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null; then
    echo "Installing: ${missing[*]}"
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}" >/dev/null
  else
    echo "check-python: missing packages; install them with:" >&2
    echo "  sudo apt-get install ${missing[*]}" >&2
    exit 1
  fi
fi

jobs=$(( $(nproc) < 6 ? $(nproc) : 6 ))
if [ -f build-test/CMakeCache.txt ]; then
  build=build-test
else
  build=build-python
  [ -f "$build/CMakeCache.txt" ] || cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DFRAMELIFT_BUILD_TESTS=OFF >/dev/null
fi
cmake --build "$build" --target framelift_cli -j "$jobs"

# Debian's interpreter (it sees Debian's packages), whatever python3 comes first on PATH.
root=$PWD
out=build-python-package
rm -rf "$out" python/build python/*.egg-info
mkdir -p "$out"
FRAMELIFT_CMAKE_BUILD_DIR="$root/$build" FRAMELIFT_BUILD_JOBS="$jobs" \
  /usr/bin/python3 -m build --no-isolation --wheel --outdir "$out/dist" python >"$out/build.log" 2>&1 ||
  { cat "$out/build.log" >&2; exit 1; }
wheel=$(ls "$out"/dist/framelift-*-py3-none-linux_*.whl)
echo "check-python: built $wheel"
/usr/bin/python3 -m venv --system-site-packages "$out/venv"
"$out/venv/bin/python" -m pip install --quiet --no-index --no-deps "$wheel"
# The package imported is the installed one, with the library the wheel carries.
(cd / && "$root/$out/venv/bin/python" -c 'import framelift, sys; sys.stdout.write(framelift.__file__ + "\n")') |
  grep -q "^$root/$out/venv/lib/" || { echo "check-python: framelift is not imported from the venv" >&2; exit 1; }

# -P: the working directory is not put on sys.path, so python/ can never stand in for the wheel.
status=0
FRAMELIFT_TOOL="$root/$build/cli/framelift" timeout 900 "$out/venv/bin/python" -P -m pytest \
  --timeout=300 -q tests/python "$@" || status=$?
if [ "$status" = 5 ]; then
  echo "check-python: pytest collected no test; tests/python must hold the package's tests" >&2
  exit 1
fi
exit "$status"
