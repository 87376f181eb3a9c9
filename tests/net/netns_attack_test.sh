#!/usr/bin/env bash
# Online play against someone on the line, between two network namespaces
# that the test makes and removes (netns_lib.sh's pair: A, the host, and B,
# the guest, on one veth pair; nothing else):
#   netns_attack_test.sh CASE PEER RELAY
# CASE:
#   impostor  another host (a key of its own) where the guest was sent, with
#             the real host's fingerprint: refused with the reason; with the
#             real host, the same guest plays the match
#   spy       the guest's traffic passes a relay on the host's side that reads
#             it and changes it: no join and no keys in the clear, and one of
#             the guest's messages turned into a stop in the clear changes
#             nothing of the match
#   cookie_replay  the relay sends the guest's connection request again, from
#             where it came, as a new connection (with the cookie of the first):
#             it draws at most three times its bytes (nothing: a cookie takes
#             one connection)
# Skipped (77) with a line where namespaces cannot be made.
set -euo pipefail
CASE=$1 PEER=$2 RELAY=$3
WORK=$(mktemp -d)
source "$(dirname "$0")/netplay_lib.sh"
source "$(dirname "$0")/netns_lib.sh"
netns_pair_start
printf '%s\n' "$HOST_KEYS" >"$WORK/host.keys"
printf '%s\n' "$GUEST_KEYS" >"$WORK/guest.keys"

# host NAME PORT OPTIONS...: a host in A; sets HOST_PID and KEY (its fingerprint).
host() {
  local name=$1 port=$2
  shift 2
  in_a "$PEER" --host "$port" "$@" >"$WORK/$name.out" 2>"$WORK/$name.err" &
  HOST_PID=$!
  port_of "$WORK/$name.out" >/dev/null || fail "the $name did not start"
  KEY=$(sed -n 's/^key=//p' "$WORK/$name.out")
}

case "$CASE" in
  impostor)
    host host 47470 --keys-file "$WORK/host.keys" --png "$WORK/host.png"
    real=$KEY real_pid=$HOST_PID
    host impostor 47471 --keys P --linger-ms 20000
    impostor=$KEY
    status=0
    in_b timeout 20 "$PEER" --join "$PAIR_A_IP:47471#$real" \
      >"$WORK/fooled.out" 2>"$WORK/fooled.err" || status=$?
    [ "$status" -eq 5 ] || fail "the guest sent to the impostor exited with $status, not 5"
    grep -qF "Not connected: the host's key is #$impostor, not the join line's #$real" \
      "$WORK/fooled.err" || fail "no reason: $(cat "$WORK/fooled.err")"
    ! grep -q '^joined' "$WORK/impostor.out" || fail "the impostor took the guest in"
    kill "$HOST_PID"
    HOST_PID=$real_pid
    in_b "$PEER" --join "$PAIR_A_IP:47470#$real" --keys-file "$WORK/guest.keys" \
      --png "$WORK/guest.png" >"$WORK/guest.out" 2>"$WORK/guest.err" &
    GUEST_PID=$!
    ended_alike
    echo "the impostor was refused: $(cat "$WORK/fooled.err"); the real host's match ended alike"
    ;;
  spy | cookie_replay)
    host host 47470 --keys-file "$WORK/host.keys" --png "$WORK/host.png" --pace-us 50
    what=(--forge-stop-after 200)
    [ "$CASE" = spy ] || what=(--replay-connect-after-ms 300)
    in_a "$RELAY" relay --to 47470 --any 1 --spy 1 "${what[@]}" \
      >"$WORK/relay.out" &
    relay_pid=$!
    relay_port=$(port_of "$WORK/relay.out") || fail "the relay did not start"
    in_b "$PEER" --join "$PAIR_A_IP:$relay_port" --keys-file "$WORK/guest.keys" \
      --png "$WORK/guest.png" >"$WORK/guest.out" 2>"$WORK/guest.err" &
    GUEST_PID=$!
    ended_alike
    sleep 1.1  # the relay's next second line
    last=$(grep '^second=' "$WORK/relay.out" | tail -n 1)
    kill "$relay_pid"
    wait "$relay_pid" 2>/dev/null || true
    if [ "$CASE" = spy ]; then
      grep -q 'forged=1' <<<"$last" || fail "no stop was forged: $last"
      grep -q 'clear-joins=0 clear-keys=0' <<<"$last" || fail "the spy read the guest: $last"
      echo "the spy read nothing and its forged stop changed nothing: $last"
    else
      read -r replayed drew < <(sed 's/.*replayed=\([0-9]*\) drew=\([0-9]*\).*/\1 \2/' <<<"$last")
      [ "$replayed" -gt 0 ] || fail "no request was sent again: $last"
      [ "$drew" -le $((3 * replayed)) ] || fail "a request sent again drew $drew bytes for $replayed"
      echo "a connection request sent again: $replayed bytes drew $drew"
    fi
    ;;
  *) echo "unknown case $CASE" >&2; exit 2 ;;
esac
