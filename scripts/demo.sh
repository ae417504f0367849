#!/usr/bin/env bash
# Set-up, build, then the client on the practice relay: the relay runs on a
# pseudo-terminal whose other side is the client's COM2, as a modem would.
# Extra arguments go to the client (for example --scale 2).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(scripts/jobs.sh)" --target quillbex elxsim qbxdump shipdll
bin="$(pwd)/build/bin"
exec "$bin/quillbex" --port "COM2=exec:$(printf '%q' "$bin/elxsim")" "$@"
