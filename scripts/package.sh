#!/usr/bin/env bash
# Builds the Debian package build-deb/quillbex_<version>_<arch>.deb, after
# the set-up: the build's packages, then the packaging tools and what
# scripts/test_package.sh checks the package with, when missing.
# The build runs in a copy of the sources under build-deb/, so the tree
# itself gains no build files and nothing is written outside the repository.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

PACKAGES=(debhelper dpkg-dev lintian desktop-file-utils appstream ccache netpbm git)
scripts/install.sh package "${PACKAGES[@]}"

out=build-deb
rm -rf "$out"/src "$out"/quillbex_*
mkdir -p "$out/src"
git ls-files -z --cached --others --exclude-standard |
  while IFS= read -r -d '' f; do [ -e "$f" ] && printf '%s\0' "$f"; done |
  tar -c --null -T - | tar -x -C "$out/src"

# Repeated builds of the same copy hit the compiler cache, kept beside it
# (debhelper gives the build a HOME of its own, and with it a new cache).
export CMAKE_C_COMPILER_LAUNCHER=ccache CMAKE_CXX_COMPILER_LAUNCHER=ccache CCACHE_DIR="$(pwd)/$out/ccache"
(cd "$out/src" && DEB_BUILD_OPTIONS="parallel=$(../../scripts/jobs.sh) ${DEB_BUILD_OPTIONS:-}" \
  dpkg-buildpackage -b -us -uc)
rm -rf "$out/src"
ls "$out"/quillbex_*.deb
