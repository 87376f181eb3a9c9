#!/usr/bin/env bash
# Online play's host against strangers, on loopback with the headless peer of
# the tests and the stranger tool:
#   - how long a real guest takes to join (from its first knock to the host's
#     welcome) while forged connection requests come 1,000 a second and a
#     stranger keeps 16 silent connections open, in ROUNDS fresh hosts
#     (default 10): each round, then the median and the largest;
#   - the host's memory (its resident set, VmRSS) before and after a stranger
#     said hello 1,000,000 times.
#
#   bench/net_strangers.sh [BUILD_DIR [ROUNDS]]
set -euo pipefail
BUILD=${1:-build}
ROUNDS=${2:-10}
PEER=$BUILD/tests/murgolax-netplay-peer
STRANGER=$BUILD/tests/murgolax-net-stranger
source "$(dirname "$0")/../tests/net/netplay_lib.sh"
netplay_work
source "$(dirname "$0")/bench_lib.sh"

times=()
for round in $(seq "$ROUNDS"); do
  start_host "$WORK/host.out" --keys P --linger-ms 500
  "$STRANGER" silent --to "127.0.0.1:$HOST_PORT" --from 127.0.0.2 --for-ms 3000 >/dev/null &
  "$STRANGER" flood --to "$HOST_PORT" --rate 1000 --for-ms 3000 >/dev/null &
  sleep 1.5  # the stranger's connections open, the flood fills what it can
  "$PEER" --join "127.0.0.1:$HOST_PORT" --keys x >"$WORK/guest.out" 2>/dev/null || true
  ms=$(sed -n 's/^join-ms=//p' "$WORK/guest.out")
  [ -n "$ms" ] || { echo "round $round: the guest did not join" >&2; exit 1; }
  printf "round %d: joined after %.1f ms\n" "$round" "$ms"
  times+=("$ms")
  wait
done
printf "a guest's join among 1,000 forged requests a second and 16 silent connections:"
printf " median %.1f ms, largest %.1f ms over %d rounds\n" \
  "$(printf '%s\n' "${times[@]}" | bench_median)" \
  "$(printf '%s\n' "${times[@]}" | sort -g | tail -n 1)" "$ROUNDS"

start_host "$WORK/host.out" --keys P --linger-ms 600000
GAME_PID=$HOST_PID
sleep 0.5
bench_memory "host before the hellos:"
"$STRANGER" hellos --to "127.0.0.1:$HOST_PORT" --count 1000000 >"$WORK/hellos.out"
bench_memory "host after $(cat "$WORK/hellos.out"):"
