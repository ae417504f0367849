#!/usr/bin/env bash
# Installs the Debian packages that are missing, with sudo when not root.
# usage: scripts/install.sh LABEL ITEM...
# An ITEM is a package, missing unless dpkg has it installed, or
# COMMAND:PACKAGE, missing unless COMMAND is found (a Node.js that brings its
# own npm conflicts with Debian's npm package, so such tools go by command).
set -euo pipefail
label=$1
shift
missing=()
for item in "$@"; do
  if [[ $item == *:* ]]; then
    command -v "${item%%:*}" >/dev/null || missing+=("${item#*:}")
  else
    dpkg-query -W -f='${Status}' "$item" 2>/dev/null | grep -q "install ok installed" || missing+=("$item")
  fi
done
((${#missing[@]})) || exit 0
echo "$label: installing ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
