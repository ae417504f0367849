# Sourced by the measuring scripts: listen_relay BUILD LOG [ARG...] starts
# BUILD's elxsim on a free loopback port with the ARGs, its stderr in LOG,
# and sets server (its pid, ended when the script exits) and port.
listen_relay() {
  local build=$1 log=$2
  shift 2
  "$build/bin/elxsim" --listen 127.0.0.1:0 "$@" 2>"$log" &
  server=$!
  port=
  for _ in $(seq 50); do
    port=$(sed -n 's/.*listening on 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$log")
    [ -n "$port" ] && return 0
    sleep 0.1
  done
  echo "the server did not start"
  cat "$log"
  exit 1
}
