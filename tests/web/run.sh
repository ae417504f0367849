#!/usr/bin/env bash
# The browser tests: the page of build-web/web/ served by the practice relay
# of build/, in the system's headless Chromium.
set -euo pipefail
cd "$(dirname "$0")"
[ -d node_modules/playwright-core ] || npm ci --no-audit --no-fund --loglevel=error
exec node --test --test-concurrency=1 "$@"
