#!/usr/bin/env bash
# The practice server as a web server: how long a page's files of MIB MiB
# (default 4, about what the web build's page transfers) take to come over
# the loopback, fetched ROUNDS times (default 20). Reports the median and
# the slowest. Usage: scripts/bench_web.sh [MIB] [ROUNDS]
set -euo pipefail
cd "$(dirname "$0")/.."
mib=${1:-4}
rounds=${2:-20}
build=${BUILD:-build}
[ -f "$build/build.ninja" ] || cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(scripts/jobs.sh)" --target elxsim >/dev/null

dir=$(mktemp -d)
log="$dir.log"
head -c "$((mib * 1024 * 1024))" /dev/urandom > "$dir/page.wasm"
trap 'kill ${server:-} 2>/dev/null || true; rm -rf "$dir" "$log"' EXIT
source scripts/listen_relay.sh
listen_relay "$build" "$log" --web "$dir"

for _ in $(seq "$rounds"); do
  curl -sf -o /dev/null -w '%{time_total} %{size_download}\n' "http://127.0.0.1:$port/page.wasm"
done | sort -n | awk -v want="$((mib * 1024 * 1024))" -v mib="$mib" '
  $2 != want { bad = 1 } { t[NR] = $1 }
  END {
    if (bad) { print "web: a fetch came short"; exit 1 }
    printf "web: %d MiB in %.1f ms median, %.1f ms slowest, over %d fetches\n", mib, 1000 * t[int((NR + 1) / 2)], 1000 * t[NR], NR
  }'
