#!/usr/bin/env bash
# Online play over a bad line between two network namespaces that the test
# makes and removes (10.47.2.1, the host, and 10.47.2.2, the guest, on one
# veth pair; nothing else), with nftables in the host's namespace cutting
# or thinning the traffic:
#   netns_fault_test.sh CASE PEER
# CASE: cut_up, cut_down (3 s one way only), lost_up, lost_down (one way
# only, for longer than a lost link may take to come back, shortened to 3 s),
# loss_partition (20 % lost each way all along, and 3 s of nothing), resume_N
# (N s of nothing both ways), lost_for_good (longer than the 30 s a link may
# take to come back), wirefilter (the same addresses on a tap in each
# namespace instead, the taps joined through wirefilter with 50 ms each way).
# Skipped (77) with a line where namespaces, or wirefilter's taps, cannot be
# made.
set -euo pipefail
CASE=$1 PEER=$2
WORK=$(mktemp -d)
NS=mgf$$
A=${NS}a B=${NS}b
source "$(dirname "$0")/netplay_lib.sh"
cleanup() {
  for ns in "$A" "$B"; do
    ip netns pids "$ns" 2>/dev/null | xargs -r kill -9 2>/dev/null || true
    ip netns del "$ns" 2>/dev/null || true
  done
  rm -rf "$WORK"
}
trap cleanup EXIT
reap_dead_namespaces
if ! command -v nft >/dev/null || ! ip netns add "$A" 2>/dev/null; then
  echo "SKIP: network namespaces cannot be made here (needs root, ip and nft)"
  exit 77
fi
ip netns add "$B"
skip_wire() {
  echo "SKIP: wirefilter's line cannot be made here ($*); the relay's delay test (netplay_faults) stands in"
  exit 77
}
# wirefilter's line: a tap in each namespace on a switch of its own, the two
# switches joined through wirefilter, all of them run inside A or B (so that
# the cleanup ends them), their sockets in WORK.
wire_line() {
  local tool ns side
  for tool in vde_switch vde_plug2tap wirefilter; do
    command -v "$tool" >/dev/null || skip_wire "no $tool: Debian's vde2 is not installed"
  done
  [ -c /dev/net/tun ] || skip_wire "no /dev/net/tun for the taps"
  for side in a b; do
    ns=$A
    [ "$side" = a ] || ns=$B
    ip netns exec "$ns" vde_switch -s "$WORK/$side.sw" -d 2>>"$WORK/vde.err" ||
      skip_wire "vde_switch: $(tail -n 1 "$WORK/vde.err")"
    for _ in $(seq 100); do
      [ -S "$WORK/$side.sw/ctl" ] && break
      sleep 0.02
    done
    ip netns exec "$ns" vde_plug2tap -s "$WORK/$side.sw" -d "${NS}t" 2>>"$WORK/vde.err" ||
      skip_wire "vde_plug2tap: $(tail -n 1 "$WORK/vde.err")"
    for _ in $(seq 100); do
      ip -n "$ns" link show "${NS}t" >/dev/null 2>&1 && break
      sleep 0.02
    done
    ip -n "$ns" link show "${NS}t" >/dev/null 2>&1 || skip_wire "vde_plug2tap made no tap"
  done
  ip netns exec "$A" wirefilter -v "$WORK/a.sw:$WORK/b.sw" -d 50 --daemon 2>>"$WORK/vde.err" ||
    skip_wire "wirefilter: $(tail -n 1 "$WORK/vde.err")"
  X=${NS}t Y=${NS}t
}
if [ "$CASE" = wirefilter ]; then
  wire_line
else
  X=${NS}x Y=${NS}y
  ip link add "$X" netns "$A" type veth peer name "$Y" netns "$B"
fi
ip -n "$A" addr add 10.47.2.1/24 dev "$X"
ip -n "$B" addr add 10.47.2.2/24 dev "$Y"
ip -n "$A" link set "$X" up
ip -n "$B" link set "$Y" up
ip -n "$A" link set lo up
ip -n "$B" link set lo up
ip netns exec "$A" nft -f - <<NFT
table inet line {
  chain up { type filter hook input priority 0; policy accept; }
  chain down { type filter hook output priority 0; policy accept; }
}
NFT
# cut WAY...: nothing passes that way (up: guest to host); uncut WAY...
cut() { for way in "$@"; do ip netns exec "$A" nft add rule inet line "$way" drop; done; }
uncut() { for way in "$@"; do ip netns exec "$A" nft flush chain inet line "$way"; done; }
thin() {
  for way in up down; do
    ip netns exec "$A" nft add rule inet line "$way" numgen random mod 100 \< "$1" drop
  done
}

printf '%s\n' "$HOST_KEYS" >"$WORK/host.keys"
printf '%s\n' "$GUEST_KEYS" >"$WORK/guest.keys"
printf '%s\n' "$SHORT_HOST_KEYS" >"$WORK/short.keys"

# start KEYS OPTIONS...: the host in A and the guest in B, playing.
start() {
  local keys=$1
  shift
  ip netns exec "$A" "$PEER" --host 47470 --keys-file "$WORK/$keys" --png "$WORK/host.png" \
    --sequence "$WORK/host.seq" "$@" >"$WORK/host.out" 2>"$WORK/host.err" &
  HOST_PID=$!
  port_of "$WORK/host.out" >/dev/null || fail "the host did not start"
  ip netns exec "$B" "$PEER" --join 10.47.2.1:47470 --keys-file "$WORK/guest.keys" \
    --png "$WORK/guest.png" "$@" >"$WORK/guest.out" 2>"$WORK/guest.err" &
  GUEST_PID=$!
  wait_joined "$WORK/guest.out" "$GUEST_PID"
}
# both_held [SECONDS]: both windows said the link was lost, counting down
# from SECONDS (30), within a second of each other (a side that still hears
# the other learns it from the other's keep-alive), and the host made no key
# read while they did.
both_held() {
  local side at=() from=${1:-30}
  for side in host guest; do
    grep -Eqx "lost-notice=connection lost, waiting for the other player \(($from|$((from - 1))) s\)" \
      "$WORK/$side.out" || fail "the $side did not say the link was lost"
    at+=("$(sed -n 's/^lost-at-ms=\([0-9]*\) .*/\1/p' "$WORK/$side.out")")
  done
  local gap=$((at[0] - at[1]))
  [ "${gap#-}" -le 1000 ] || fail "the two sides saw the link lost $gap ms apart (host minus guest)"
  grep -q 'lost-reads=0$' "$WORK/host.out" || fail "the host read keys while the link was lost"
}
# ended_lost SECONDS: both ended with the reason, SECONDS after the link went.
ended_lost() {
  local guest=0 host=0 side
  wait "$GUEST_PID" || guest=$?
  wait "$HOST_PID" || host=$?
  [ "$host" -eq 3 ] && [ "$guest" -eq 3 ] || fail "host exit $host, guest exit $guest (3 expected)"
  for side in host guest; do
    grep -q "No word from the other player for $1 seconds" "$WORK/$side.err" ||
      fail "no message on the $side"
  done
}

case "$CASE" in
  cut_up | cut_down)
    start host.keys --pace-us 100
    sleep 1
    cut "${CASE#cut_}"
    sleep 3
    uncut "${CASE#cut_}"
    ended_alike
    both_held
    echo "3 s with nothing ${CASE#cut_}: both held the game, and the match ended alike"
    ;;
  lost_up | lost_down)
    start host.keys --pace-us 100 --resume-ms 3000
    sleep 1
    # The clock starts before the cut: on a loaded machine the rule drops
    # packets well before its command returns. The silence is counted from
    # the last word heard, which may have come up to a keep-alive (500 ms)
    # before the line was cut.
    start_ms=$(date +%s%3N)
    cut "${CASE#lost_}"
    ended_lost 5
    took=$(($(date +%s%3N) - start_ms))
    both_held 3
    [ "$took" -ge 4500 ] && [ "$took" -le 8000 ] || fail "the game ended after $took ms, not 5 s"
    echo "nothing ${CASE#lost_} for good: both held, and ended after $took ms"
    ;;
  loss_partition)
    # Late keys change the match here: both play their sweeps over and over
    # until it is decided.
    thin 20
    start short.keys --pace-us 30 --repeat 1
    sleep 2
    cut up down
    sleep 3
    uncut up down
    thin 20
    ended_alike
    echo "20 % loss and a 3 s partition: $(wc -l <"$WORK/host.seq") reads ended alike ($(grep join-ms "$WORK/guest.out"))"
    ;;
  resume_*)
    seconds=${CASE#resume_}
    start host.keys --pace-us 100
    sleep 1
    cut up down
    sleep "$seconds"
    uncut up down
    ended_alike
    both_held
    echo "a partition of $seconds s: both held the game, and the match ended alike"
    ;;
  lost_for_good)
    start host.keys --pace-us 200
    sleep 1
    cut up down
    start_ns=$(date +%s)
    ended_lost 32
    took=$(($(date +%s) - start_ns))
    both_held
    [ "$took" -ge 31 ] && [ "$took" -le 36 ] || fail "the game ended after $took s, not 32"
    echo "a partition for good: both ended after $took s: $(cat "$WORK/guest.err")"
    ;;
  wirefilter)
    # Late keys change the match here too (see loss_partition).
    start short.keys --pace-us 30 --repeat 1
    ended_alike
    reads=$(wc -l <"$WORK/host.seq")
    # A key typed on the guest comes back as its read one round trip later
    # (100 ms), with nothing else going on; never sooner, or the line would
    # not delay.
    ip netns exec "$A" timeout 20 "$PEER" --host 47470 --keys P --linger-ms 4000 --pace-us 1000 \
      >"$WORK/host.out" 2>"$WORK/host.err" &
    HOST_PID=$!
    port_of "$WORK/host.out" >/dev/null || fail "the host did not start"
    ip netns exec "$B" timeout 20 "$PEER" --join 10.47.2.1:47470 --probe-ms 300 \
      >"$WORK/guest.out" 2>"$WORK/guest.err" || true
    wait "$HOST_PID" || fail "the probed host failed"
    read -r count median max < <(sed -n 's/^latency_ms count=\([0-9]*\) median=\([0-9]*\).* max=\([0-9]*\).*/\1 \2 \3/p' "$WORK/guest.out")
    [ "${count:-0}" -ge 8 ] || fail "only ${count:-0} keys came back"
    [ "$median" -ge 100 ] && [ "$median" -le 150 ] || fail "key to read: median $median ms"
    [ "$max" -le 250 ] || fail "key to read: at most $max ms"
    echo "through wirefilter, 50 ms each way: $reads reads ended alike; key to read $(grep latency_ms "$WORK/guest.out")"
    ;;
  *) echo "unknown case $CASE" >&2; exit 2 ;;
esac
