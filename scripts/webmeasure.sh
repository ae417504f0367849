#!/usr/bin/env bash
# The web page's figures, each RUNS times (3): its load to the first frame
# and the bytes it transfers, the idle tab's CPU, and the tab's CPU in play
# beside the native headless client in the same battle, over SPAN seconds
# (30). They are printed, never checked: scripts/test.sh runs the tests.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/web.sh build
cmake --build build -j "$(scripts/jobs.sh)" --target quillbex
exec tests/web/run.sh --measure
