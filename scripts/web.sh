#!/usr/bin/env bash
# The client in a web browser. Set-up (emscripten, Node.js and npm, Chromium
# for the browser tests, when missing; the page's npm packages), the native
# tools that make the web build's data files, the web build into
# build-web/web/, then the page and its line served by the practice relay
# on the loopback.
#   scripts/web.sh          build and serve (PORT, default 8080)
#   scripts/web.sh build    only build
set -euo pipefail
cd "$(dirname "$0")/.."

# Each tool by its command (see install.sh).
TOOLS=(emcc:emscripten node:nodejs npm:npm chromium:chromium)
scripts/install.sh web "${TOOLS[@]}"
scripts/setup.sh

# The page's own packages (xterm.js), as web/package-lock.json pins them.
[ web/node_modules/.package-lock.json -nt web/package-lock.json ] ||
  (cd web && npm ci --no-audit --no-fund --loglevel=error)

JOBS=$(scripts/jobs.sh)
WERROR=${QBX_WERROR:-OFF}
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQBX_WERROR="$WERROR" >/dev/null
cmake --build build -j "$JOBS" --target elxsim shipdll fontsdat

# emcc's optimiser needs Debian's acorn; Debian's emscripten keeps its
# system libraries in a read-only cache, so ours are built into build-web/.
export NODE_PATH=/usr/share/nodejs
export EM_CACHE="$PWD/build-web/emcache" EM_FROZEN_CACHE=
mkdir -p build-web
emcmake cmake -S . -B build-web -G Ninja -DCMAKE_BUILD_TYPE=Release -DQBX_WERROR="$WERROR" \
  -DQBX_NATIVE_BUILD="$PWD/build" >/dev/null
cmake --build build-web -j "$JOBS"

if [ "${1:-}" = build ]; then exit 0; fi
PORT=${PORT:-8080}
echo "web: open http://127.0.0.1:$PORT/ in a browser (Ctrl+C ends the server)"
exec build/bin/elxsim --listen "127.0.0.1:$PORT" --web build-web/web
