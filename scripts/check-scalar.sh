#!/usr/bin/env bash
# Builds the library with the reference kernels alone (-DFRAMELIFT_SIMD=OFF, as on an architecture
# without SIMD kernels) and runs the conformance table on it: every stream must give the bitmap
# digest recorded for it, the same as on every SIMD path.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
cmake -S . -B build-scalar -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFRAMELIFT_WERROR=ON -DFRAMELIFT_SIMD=OFF \
  -DFRAMELIFT_BUILD_CLI=OFF >/dev/null
cmake --build build-scalar --target conformance_tests
./build-scalar/tests/conformance_tests --gtest_brief=1
echo "check-scalar: the reference-only build passes the conformance table"
