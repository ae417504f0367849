#!/usr/bin/env bash
# Set-up, build and every test: the normal build, then the sanitizer build
# (AddressSanitizer + UndefinedBehaviorSanitizer, with the debug window on)
# with its bounded fuzz runs (FUZZ_SECONDS each, 30 by default, all targets
# at once, on a fixed seed so that a finding can be repeated: FUZZ_SEED, 1 by
# default), and a GCC Release build, whose optimiser warns where the others do
# not. Warnings are errors in every build. Then the Debian package is built
# and checked against the normal build, and the web build is tested in the
# system's headless Chromium. Ends with one line of totals.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
JOBS=$(scripts/jobs.sh)
passed=0
failed=0

# Runs ctest in a build folder and adds its counts to the totals.
run_ctest() {
  local log
  log=$(mktemp)
  (cd "$1" && ctest --output-on-failure -j "$JOBS") | tee "$log"
  local total bad
  total=$(sed -n 's/.*tests failed out of \([0-9]*\).*/\1/p' "$log" | tail -n 1)
  bad=$(sed -n 's/.* \([0-9]*\) tests failed out of.*/\1/p' "$log" | tail -n 1)
  rm -f "$log"
  passed=$((passed + ${total:-0} - ${bad:-0}))
  failed=$((failed + ${bad:-0}))
}

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQBX_WERROR=ON >/dev/null
cmake --build build -j "$JOBS"
run_ctest build

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DQBX_SANITIZE=ON -DQBX_USE_DEBUG=ON -DQBX_FUZZ=ON -DQBX_BENCH=OFF -DQBX_WERROR=ON >/dev/null
cmake --build build-asan -j "$JOBS"
ASAN_OPTIONS=detect_leaks=1 run_ctest build-asan

JOBS=$JOBS FUZZ_SECONDS=${FUZZ_SECONDS:-30} FUZZ_SEED=${FUZZ_SEED:-1} scripts/fuzz.sh build-asan

cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQBX_WERROR=ON >/dev/null
cmake --build build-release -j "$JOBS"

scripts/test_package.sh build

QBX_WERROR=ON scripts/web.sh build
web_log=$(mktemp)
tests/web/run.sh --test-reporter=tap | tee "$web_log"
passed=$((passed + $(sed -n 's/^# pass \([0-9]*\)$/\1/p' "$web_log")))
failed=$((failed + $(sed -n 's/^# fail \([0-9]*\)$/\1/p' "$web_log")))
rm -f "$web_log"
echo "tests: $passed passed, $failed failed"
