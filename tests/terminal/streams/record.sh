#!/usr/bin/env bash
# Records what a 24 x 80 xterm receives from a few programs, as the fixtures
# of the modern terminal's screen tests. Run it from anywhere; it rewrites
# the .bin files beside it. Needs bash, top, less and vim.
set -euo pipefail
cd "$(dirname "$0")"
export TERM=xterm LC_ALL=C.UTF-8
unset LS_COLORS

# One command on a fresh 24 x 80 pseudo-terminal; KEYS are typed into it, a
# line at a time with a pause after each, so full-screen programs see them
# one by one.
record() {
  local out=$1 cmd=$2 keys=${3:-}
  {
    sleep 1.5
    while IFS= read -r line; do
      printf '%b' "$line"
      sleep 0.7
    done <<<"$keys"
    sleep 1
  } | timeout 30 script -q -e -c "stty rows 24 cols 80; $cmd" /dev/null >"$out.bin" 2>/dev/null || true
  echo "$out.bin: $(wc -c <"$out.bin") bytes"
}

# An interactive bash: prompts with bracketed paste on, a line longer than
# the screen is wide, and a window title set by the prompt.
record bash_session "cd /usr && env -i TERM=xterm HOME=/nonexistent PS1='\[\e]0;demo title\a\]\u@host:\w\$ ' bash --norc -i" \
  'echo one two three\r
echo '"$(printf 'x%.0s' {1..100})"' and more\r
ls /usr\r
exit\r'
record top "top -d 0.5" 'q'
# The same in colour, the sort column and running tasks highlighted, as the benchmark's coloured stream.
record top_colour "top -d 2" 'zxy\nq'
record less "less /etc/services" '          \n\x06\n\x02\nG\n/tcp\r\nq'
record vim "vim -N -u NONE -i NONE -n /etc/services" 'jjjjj\n\x06\n\x06\nOinserted line\x1b\nddu\n:set nu\r\n:q!\r'
# The DEC line-drawing set, inside and outside a scroll region, with insert and delete of lines and characters.
record line_drawing "printf '\e[2J\e[H\e(0lqqqqwqqqqk\r\nx    x    x\r\ntqqqqnqqqqu\r\nmqqqqvqqqqj\e(B\r\n\e[6;20r\e[20;1Hscrolled\n\n\n\e[r\e[2;3H\e[2@ab\e[1P\e[5;1H\e[L\e[3;1H\e[M'; sleep 0.2"
record utf8 "printf 'caf\u00e9 na\u00efve \u00fcber\r\n\u2713 check \u03b1\u03b2\u03b3 \u4e2d\u6587 end\r\n\u250c\u2500\u2510\r\n\u2514\u2500\u2518\r\n\e[1mbold\e[0m \e[7mreverse\e[0m\r\n'; sleep 0.2"
# Titles, a hyperlink, device control and private strings and private modes, none of which shows;
# one BEL of its own.
record osc_and_modes "printf '\e]0;window title\a\e]2;other title\e\\\\\e]8;;http://example.invalid\e\\\\link\e]8;;\e\\\\\r\n\ePq#0;2;0;0;0\e\\\\\e_hidden\e\\\\\e[?2004h\e[?1049h\e[?1049l\e[?25l\e[?25h\e[?12;1000;1006h\e[?1000lvisible\a\r\n'; sleep 0.2"
