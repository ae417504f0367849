#!/usr/bin/env bash
# Records what a VT100 terminal of 24 x 80 receives from a few ordinary
# programs run on a pseudo-terminal, as input for the terminal benchmark.
# Usage: gen_term_stream.sh OUTPUT_FILE
set -uo pipefail
out=${1:?usage: gen_term_stream.sh OUTPUT_FILE}
export TERM=vt100 LC_ALL=C.UTF-8 COLUMNS=80 LINES=24 MANWIDTH=80
unset LS_COLORS
tmp=$(mktemp)
trap 'rm -f "$tmp"' EXIT

# One command line on a fresh pty; KEYS are typed into it (for the pagers).
record() {
  local keys=$1 cmd=$2
  printf '%b' "$keys" | script -q -e -c "stty rows 24 cols 80 -echo; $cmd" /dev/null >>"$tmp" 2>/dev/null
}

have() { command -v "$1" >/dev/null 2>&1; }

record '' 'ls -l --color=always /usr/lib; ls -la /etc'
if have man; then
  record '' 'MAN_KEEP_FORMATTING=1 man -P cat bash 2>/dev/null | head -n 2000'
  record '' 'man ls 2>/dev/null | col -bx'
fi
have top && record '' 'top -b -n1'
record '' 'ps aux; df -h; dmesg 2>/dev/null | tail -n 200'
if have less; then
  record '                              q' 'less /etc/services'
fi
if have vim; then
  for f in /etc/services /usr/include/unistd.h /usr/include/stdlib.h; do
    [ -r "$f" ] || continue
    record '' "vim -N -u NONE -i NONE -n -c 'syntax on' \
      -c 'for i in range(60) | exe \"normal! \\<C-F>\" | redraw! | endfor' \
      -c 'qa!' $f"
  done
fi

if [ ! -s "$tmp" ]; then
  echo "gen_term_stream: nothing recorded" >&2
  exit 1
fi
mv "$tmp" "$out"
trap - EXIT
echo "gen_term_stream: $(wc -c <"$out") bytes in $out"
