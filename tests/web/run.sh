#!/usr/bin/env bash
# The browser tests: the page of build-web/web/ served by the practice relay
# of build/, in the system's headless Chromium.
set -euo pipefail
cd "$(dirname "$0")"
# npm keeps its own copy of the lock in node_modules: older than ours, install anew.
[ node_modules/.package-lock.json -nt package-lock.json ] || npm ci --no-audit --no-fund --loglevel=error
# The page's figures are no test (scripts/webmeasure.sh).
if [ "${1:-}" = --measure ]; then exec node measure.js; fi
exec node --test --test-concurrency=1 "$@"
