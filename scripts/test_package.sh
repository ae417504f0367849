#!/usr/bin/env bash
# The Debian package, built and taken apart: the files it holds and nothing
# else; the unpacked client's version; the manual pages against the
# programs' --help; a headless session of the unpacked client and relay that
# must find the data and draw the entry window as the build tree's client
# does; lintian, desktop-file-validate and appstreamcli over it.
#   scripts/test_package.sh [BUILD_DIR]   (the build tree compared with)
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "package: $*" >&2; exit 1; }

scripts/package.sh > "$work/build.log" 2>&1 || { cat "$work/build.log"; fail "the package does not build"; }
deb=$(ls build-deb/quillbex_*_"$(dpkg --print-architecture)".deb)
root=$work/root
dpkg-deb -x "$deb" "$root"

expected="usr/games/elxsim
usr/games/qbxdump
usr/games/quillbex
usr/share/applications/quillbex.desktop
usr/share/doc/quillbex/changelog.gz
usr/share/doc/quillbex/copyright
usr/share/icons/hicolor/256x256/apps/quillbex.png
usr/share/icons/hicolor/48x48/apps/quillbex.png
usr/share/icons/hicolor/scalable/apps/quillbex.svg
usr/share/man/man1/qbxdump.1.gz
usr/share/man/man6/elxsim.6.gz
usr/share/man/man6/quillbex.6.gz
usr/share/metainfo/invalid.quillbex.Quillbex.metainfo.xml
usr/share/quillbex/6x10.FON
usr/share/quillbex/SHIP.DLL"
actual=$(cd "$root" && find . ! -type d | sed 's|^\./||' | LC_ALL=C sort)
if [ "$actual" != "$expected" ]; then
  diff <(echo "$expected") <(echo "$actual") || true
  fail "the package holds other files than these"
fi
for size in 48 256; do
  # A PNG's width and height: two big-endian words at byte 16.
  [ "$(od -An -tu1 -j16 -N8 "$root/usr/share/icons/hicolor/${size}x$size/apps/quillbex.png" | xargs)" = \
    "0 0 $((size >> 8)) $((size & 255)) 0 0 $((size >> 8)) $((size & 255))" ] || fail "the ${size}x$size icon is not that size"
done

version=$(dpkg-deb -f "$deb" Version)
[ "$("$root/usr/games/quillbex" --version)" = "quillbex $version" ] || fail "quillbex --version is not $version"

# Every option a program's --help names is in its manual page.
for page in quillbex.6 elxsim.6 qbxdump.1; do
  text=$(zcat "$root/usr/share/man/man${page##*.}/$page.gz" | sed 's/\\-/-/g')
  for option in $("$root/usr/games/${page%.*}" --help 2>&1 | grep -o -- '--[a-z][a-z-]*' | sort -u || true); do
    grep -qE -- "(^|[^a-z-])$option(\$|[^a-z-])" <<<"$text" || fail "$page does not name $option"
  done
done

# The same session with the unpacked programs (run from elsewhere, with a
# plain PATH) and with the build tree's, side by side; only the entry
# window's countdown, which goes by the clock, may differ.
cmake --build "$BUILD" --target quillbex elxsim shipdll >/dev/null
{ cat scripts/sessions/to_entry.txt; cat <<SCRIPT; } > "$work/entry.txt"
4400 shot entry.png
4500 quit
SCRIPT
session() {  # FOLDER BIN_DIR: the session in FOLDER, its screen there as entry.ppm
  mkdir -p "$1/config"
  (cd "$1" && env PATH=/usr/bin:/bin XDG_CONFIG_HOME="$1/config" timeout 60 "$2/quillbex" --headless \
    --script "$work/entry.txt" --port "COM2=exec:$(printf '%q' "$2/elxsim") --seed 1" 2> "$1/stderr") ||
    { cat "$1/stderr"; fail "the session in $1 failed"; }
  [ ! -s "$1/stderr" ] || { cat "$1/stderr"; fail "the session in $1 complained"; }
  ppmmake black 22 16 > "$1/blank.ppm"
  pngtopnm "$1/entry.png" | pnmpaste "$1/blank.ppm" 330 338 > "$1/entry.ppm"
}
session "$work/unpacked" "$root/usr/games" &
unpacked=$!
session "$work/built" "$(pwd)/$BUILD/bin" &
built=$!
status=0
wait "$unpacked" || status=1
wait "$built" || status=1
[ "$status" = 0 ] || exit 1
cmp -s "$work/unpacked/entry.ppm" "$work/built/entry.ppm" ||
  { cp "$work/unpacked/entry.png" build-deb/unpacked-entry.png; fail "the unpacked client draws another screen (build-deb/unpacked-entry.png)"; }

lintian --fail-on error,warning "${deb%.deb}.changes" 2>/dev/null || fail "lintian"
desktop-file-validate "$root/usr/share/applications/quillbex.desktop" || fail "desktop-file-validate"
appstreamcli validate-tree --no-net "$root" >/dev/null || fail "appstreamcli validate-tree"
echo "package: $(basename "$deb") builds, unpacks and runs; lintian, desktop-file-validate and appstreamcli pass"
