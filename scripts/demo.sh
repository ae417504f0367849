#!/usr/bin/env bash
# Set-up, build, then the client on the built-in practice relay, wired to
# it through a pseudo-terminal pair.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target quillbex
exec build/bin/quillbex "$@"
