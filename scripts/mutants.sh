#!/usr/bin/env bash
# Mutation sampler: makes one-line changes (a comparison or && / || turned
# around, an integer constant off by one, true / false, ++ / --, a returned
# boolean negated, a checked call's result ignored) at sites drawn at random
# from the files named (default: all of src/), builds each in a copy of the
# tree and runs the whole ctest suite on it. Prints each change no test
# caught as `file:line: before -> after`, each that hung the tests, then the
# figure. A change that does not compile, or lies in a file the desktop
# build leaves out (the web build's own), is discarded and does not count.
#
#   scripts/mutants.sh [FOLDER-OR-FILE...]
#
# SEED       the draw (printed when chosen at random); the same seed and files
#            give the same changes
# COUNT      changes to test, 40 by default
# JOBS       changes tested at once, each in its own copy and build (3)
# BUILD_JOBS build jobs per copy (2); TEST_JOBS ctest jobs per copy (8)
# TEST_TIMEOUT, RUN_TIMEOUT, BUILD_TIMEOUT  seconds per test where the test
#            sets none (20), per suite run (300), per build (600)
# QUICK      tests that took under this many seconds unchanged run first (1)
# PICK       only these changes, by the [number] the run printed for them
#            (the same seed and files): to try survivors again after new tests
# RETRY      a file of survivors as a run printed them (or lines written the
#            same way): tries those changes again, each found by its line's
#            text, so that edits since elsewhere in the file do not matter
# MUTANTS_DIR  where the copies go; kept, and reused by the next run, when
#            given; a temporary folder removed at the end otherwise
# BASELINE=0 skips the unchanged tree's test run in a kept copy that has
#            the timings of one
#
# A developer's tool, not part of scripts/test.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
exec nice -n "${NICE:-10}" python3 scripts/mutants.py "$@"
