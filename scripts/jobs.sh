#!/usr/bin/env bash
# Prints how many build jobs this machine can take: one per core, but no
# more than one per GiB of available memory (a C++ compile with the test
# framework's headers takes close to that). JOBS in the environment wins.
set -euo pipefail
if [ -n "${JOBS:-}" ]; then echo "$JOBS"; exit 0; fi
cores=$(nproc)
mem_kib=$(sed -n 's/^MemAvailable: *\([0-9]*\) kB/\1/p' /proc/meminfo)
by_memory=$((${mem_kib:-1048576} / 1048576))
jobs=$((cores < by_memory ? cores : by_memory))
echo $((jobs > 0 ? jobs : 1))
