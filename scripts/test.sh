#!/usr/bin/env bash
# Set-up, build and every test: the normal build, then the sanitizer build
# (AddressSanitizer + UndefinedBehaviorSanitizer, with the debug window on)
# with its bounded fuzz runs.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
JOBS=$(nproc)

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$JOBS"
(cd build && ctest --output-on-failure -j "$JOBS")

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DQBX_SANITIZE=ON -DQBX_USE_DEBUG=ON -DQBX_FUZZ=ON -DQBX_BENCH=OFF >/dev/null
cmake --build build-asan -j "$JOBS"
(cd build-asan && ASAN_OPTIONS=detect_leaks=0 ctest --output-on-failure -j "$JOBS")

scripts/fuzz.sh build-asan
