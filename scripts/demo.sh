#!/usr/bin/env bash
# Builds the library and the framelift tool, then writes a thumbnail of the bundled sample.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DFRAMELIFT_BUILD_TESTS=OFF >/dev/null
cmake --build build --target framelift_cli
mkdir -p out
./build/cli/framelift --thumbnail 256 samples/m1_cif_1pic.m1v -o out/sample.png
./build/cli/framelift --info samples/m1_cif_1pic.m1v
echo "Wrote $(pwd)/out/sample.png"
