#!/usr/bin/env bash
# The online-play figures of docs/figures.md, on loopback, with the headless peer
# of the tests and the relay that adds delay and counts bytes:
#   - the guest's key-to-read latency (a key typed on the guest until the
#     guest's program reads it back from the host) with 0 ms and with 50 ms
#     added each way;
#   - bytes per second on the wire (both ways, 28 bytes of IP and UDP header
#     counted per datagram) in an idle battle and in a busy one, and to and
#     from a spectator of the busy one;
#   - the bytes a forged connection request draws back, against its own;
#   - the bytes a real guest's connection request draws when it is sent
#     again from where it came (its cookie used), against its own.
#
#   bench/net_figures.sh [BUILD_DIR]
set -euo pipefail
BUILD=${1:-build}
PEER=$BUILD/tests/murgolax-netplay-peer
RELAY=$BUILD/tests/murgolax-udp-relay
source "$(dirname "$0")/../tests/net/netplay_lib.sh"
netplay_work
source "$(dirname "$0")/bench_lib.sh"

# The median and the maximum of the per-second byte counts, the first and
# last second left out.
bytes_per_second() {
  awk -F'[ =]' '/^second=/{print $4 + $6}' "$WORK/relay.out" | sed '1d;$d' | sort -g |
    awk "$BENCH_MEDIAN_AWK"' {a[NR] = $1} END {printf "median %.0f B/s, max %d B/s over %d s\n", median(a, NR), a[NR], NR}'
}

# The host reads a thousand times a second, as a window's battle loop does
# at the least; it starts a battle and then only reads.
for delay in 0 50; do
  start_host "$WORK/host.out" --keys "P" --linger-ms 10000 --pace-us 1000
  start_relay --delay-min "$delay" --delay-max "$delay"
  "$PEER" --join "127.0.0.1:$RELAY_PORT" --probe-ms 300 >"$WORK/guest.out" 2>/dev/null || true
  wait "$HOST_PID" || true
  kill "$RELAY_PID"
  echo "latency, ${delay} ms each way: $(grep latency_ms "$WORK/guest.out")"
  [ "$delay" = 0 ] && echo "idle battle: $(bytes_per_second)"
done

# Both players move and fire about ten times a second each (a host read
# with nothing arriving waits up to 2 ms in the network, as in the window).
host="P" guest=""
for _ in $(seq 30); do
  host+=" , idle*33 space idle*33 . idle*33 space idle*33 c idle*33"
  guest+=" . idle*33 space idle*33 , idle*33 space idle*33"
done
start_host "$WORK/host.out" --keys "$host" --pace-us 1000
start_relay --delay-max 0
"$PEER" --join "127.0.0.1:$RELAY_PORT" --keys "$guest" >"$WORK/guest.out" 2>/dev/null || true
wait "$HOST_PID" || true
kill "$RELAY_PID"
echo "busy battle: $(bytes_per_second)"

# The same battle seen by a spectator through the relay (the guest joins
# the host straight): what its pictures take on the wire.
start_host "$WORK/host.out" --keys "$host" --pace-us 1000
start_relay --delay-max 0
"$PEER" --join "127.0.0.1:$HOST_PORT" --keys "$guest" >"$WORK/guest.out" 2>/dev/null &
guest_pid=$!
"$PEER" --spectate "127.0.0.1:$RELAY_PORT" >"$WORK/spectator.out" 2>/dev/null || true
wait "$HOST_PID" || true
wait "$guest_pid" || true
kill "$RELAY_PID"
echo "a spectator of the busy battle: $(bytes_per_second)"

# What a forged connection request draws back to the address it names: the
# test's own measure (UDP payload bytes, over 3.5 s).
"$BUILD/tests/net_tests" --gtest_filter='Strangers.AForgedRequest*' | grep -E 'drew'

# A real guest's connection request with its cookie, caught on the line and
# sent again 300 ms later from where it came, as a new connection: what the
# host answers it (UDP payload bytes, until the match has ended).
start_host "$WORK/host.out" --keys "P $(sweep_script 4 32 30 1) x x" --pace-us 200
start_relay --spy 1 --replay-connect-after-ms 300
printf '%s\n' "$GUEST_KEYS" >"$WORK/guest.keys"
"$PEER" --join "127.0.0.1:$RELAY_PORT" --keys-file "$WORK/guest.keys" >"$WORK/guest.out" \
  2>/dev/null || true
wait "$HOST_PID" || true
sleep 1.1
kill "$RELAY_PID"
grep '^second=' "$WORK/relay.out" | tail -n 1 |
  sed 's/.*replayed=\([0-9]*\) drew=\([0-9]*\).*/a connection request sent again: \1 bytes in, \2 out/'
