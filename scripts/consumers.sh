#!/usr/bin/env bash
# The desktop thumbnail consumers (GNOME's factory, XFCE's tumbler) against the installed tool:
# installs their packages when run as root, builds the library and the tool, runs
# tests/cli/consumers_test.sh within a time bound.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
packages=(python3-gi gir1.2-gnomedesktop-3.0 bubblewrap tumbler dbus-daemon)
if [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null; then
  missing=()
  for p in "${packages[@]}"; do dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p"); done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    timeout 600 apt-get install -y -q --no-install-recommends "${missing[@]}" >/dev/null \
      || echo "consumers: could not install ${missing[*]}; the test will say what it misses"
  fi
fi
cmake -S . -B build-consumers -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFRAMELIFT_WERROR=ON \
  -DFRAMELIFT_BUILD_TESTS=OFF >/dev/null
cmake --build build-consumers --target framelift_cli
status=0
timeout 300 bash tests/cli/consumers_test.sh build-consumers tests/data || status=$?
[ "$status" = 77 ] && exit 0  # skipped, with the reason printed
exit "$status"
