#!/usr/bin/env bash
# The figures of play by code in docs/figures.md, across the namespaces of
# tests/net/homes_lib.sh (root): the lobby and coturn in an "internet", the
# host and the guest each in a home behind its own router; the guest's
# router either lets the two meet (direct) or gives every destination a new
# port (only TURN joins them: relayed), and its line to the internet either
# adds nothing or 50 ms each way (wirefilter, as bench/net_figures.sh's
# namespace figure does).
#   - the guest's key to read: a key typed on the guest until the guest's
#     game reads it back from the host (the headless peer's --probe-ms), beside
#     the round trip the link measures on its probe channel;
#   - the bytes per second through the guest's router, both ways, IP and UDP
#     headers counted, in a busy battle (each player about 10 keys a second).
#
#   bench/bycode_figures.sh [BUILD_DIR]
set -euo pipefail
BUILD=${1:-build}
PEER=$BUILD/tests/murgolax-netplay-peer
export LOBBY=$BUILD/lobby/murgolax-lobby
WORK=$(mktemp -d)
# shellcheck source=SCRIPTDIR/../tests/net/netplay_lib.sh
source "$(dirname "$0")/../tests/net/netplay_lib.sh"
# shellcheck source=SCRIPTDIR/../tests/net/homes_lib.sh
source "$(dirname "$0")/../tests/net/homes_lib.sh"
trap 'homes_cleanup; rm -rf "$WORK"' EXIT

# play NAME HOST_OPTIONS... -- GUEST_OPTIONS...: a match by code, host in
# home 1 and guest in home 2; the outputs in WORK/NAME.host and NAME.guest.
play() {
  local name=$1 host=() guest=()
  shift
  while [ "$1" != -- ]; do host+=("$1"); shift; done
  shift
  guest=("$@")
  : >"$WORK/$name.host"
  in_home 1 "$PEER" --host 0 --lobby "$LOBBY_URL" "${host[@]}" >"$WORK/$name.host" 2>/dev/null &
  local pid=$!
  wait_for_line '^code=' "$WORK/$name.host" || fail "no code"
  in_home 2 "$PEER" --lobby "$LOBBY_URL" --code "$(sed -n 's/^code=//p' "$WORK/$name.host")" \
    "${guest[@]}" >"$WORK/$name.guest" 2>/dev/null || true
  wait "$pid" || true
}

busy_host="P" busy_guest=""
for _ in $(seq 30); do
  busy_host+=" , idle*33 space idle*33 . idle*33 space idle*33 c idle*33"
  busy_guest+=" . idle*33 space idle*33 , idle*33 space idle*33"
done

for kind in cone symmetric; do
  path=direct
  [ "$kind" = symmetric ] && path=relayed
  for delay in 0 50; do
    homes_two "$kind" "$delay"
    start_lobby lobby
    play latency --keys "P" --linger-ms 10000 --pace-us 1000 -- --probe-ms 300
    grep -q "^path=$path" "$WORK/latency.guest" || fail "the path was not $path"
    echo "$path, ${delay} ms each way: $(grep latency_ms "$WORK/latency.guest")" \
      "$(grep -o 'round-trip-ms=[0-9]*' "$WORK/latency.guest")"
    if [ "$delay" = 0 ]; then
      home_count 2
      start_ns=$(date +%s%N)
      play busy --keys "$busy_host" --pace-us 1000 -- --keys "$busy_guest"
      seconds=$(awk -v t=$(($(date +%s%N) - start_ns)) 'BEGIN { printf "%.1f", t / 1e9 }')
      bytes=$(home_counted 2)
      echo "$path, busy battle: $bytes bytes in $seconds s:" \
        "$(awk -v b="$bytes" -v s="$seconds" 'BEGIN { printf "%.0f B/s", b / s }')"
    fi
    homes_cleanup
    HOMES=()
  done
done
