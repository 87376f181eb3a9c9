#!/usr/bin/env bash
# Online play between two headless programs in two network namespaces that
# the test makes and removes (netns_lib.sh's pair: the host in A, the
# others in B):
#   netns_session_test.sh CASE PEER
# CASE:
#   pause_keys  the guest pauses the battle; the host types 50 keys
#               meanwhile; once they are all typed the guest ends the pause:
#               the host reads all 50 after it, in the order typed
#   pause_most  the guest pauses and never ends it: after the longest pause
#               (shortened to 1.5 s) the host's next key ends it, its window
#               having said so, and the keys typed before follow
#   late_spectator  after 300,000 reads of fast play (a history of reads
#               more than three times what a spectator's link may hold) a
#               spectator comes, and sees the match go on to the host's
#               last picture
# Skipped (77) with a line where namespaces cannot be made.
set -euo pipefail
CASE=$1 PEER=$2
WORK=$(mktemp -d)
source "$(dirname "$0")/netplay_lib.sh"
source "$(dirname "$0")/netns_lib.sh"
netns_pair_start

# start_host_in_a OUTFILE ARGS...: a host in A on a free port; sets HOST_PID
# and HOST_PORT.
start_host_in_a() {
  local out=$1
  shift
  in_a "$PEER" --host 0 --bind "$PAIR_A_IP" "$@" >"$out" 2>"$out.err" &
  HOST_PID=$!
  HOST_PORT=$(port_of "$out") || fail "the host did not start"
}
# The keys that took a read in a sequence file, one line.
keys_read() { grep -vx idle "$1" | tr -d '\n'; }

case "$CASE" in
  pause_keys)
    typed="abdefghijklmorstuvwabdefghijklmorstuvwabdefghijklm"
    start_host_in_a "$WORK/host.out" --keys "P" --type-keys "$typed" --type-count 50 \
      --type-every-ms 20 --type-while-paused 1 --typed-file "$WORK/typed" --end-after-keys 51 \
      --linger-ms 300 --sequence "$WORK/host.seq"
    in_b "$PEER" --join "$PAIR_A_IP:$HOST_PORT" --keys "idle" --repeat 1 \
      --pause-at 200 --unpause-on-file "$WORK/typed" >"$WORK/guest.out" 2>"$WORK/guest.err" &
    # The host ends once it has read P and the 50 keys.
    timeout 30 tail --pid="$HOST_PID" -f /dev/null ||
      fail "the host did not read P and the 50 keys within 30 s"
    wait "$HOST_PID" || fail "the host failed"
    [ -f "$WORK/typed" ] || fail "the host never saw the guest's pause"
    got=$(keys_read "$WORK/host.seq")
    [ "$got" = "P$typed" ] || fail "the host read '$got', not P and the 50 keys '$typed'"
    echo "the host read all 50 keys typed during the guest's pause after it, in order"
    ;;
  pause_most)
    start_host_in_a "$WORK/host.out" --keys "P" --type-keys "abdefghijk" --type-count 30 \
      --type-every-ms 100 --end-after-keys 30 --linger-ms 300 --pause-most-ms 1500 \
      --sequence "$WORK/host.seq"
    in_b timeout 60 "$PEER" --join "$PAIR_A_IP:$HOST_PORT" --keys "idle" --repeat 1 \
      --pause-at 200 --unpause-on-file "$WORK/never" >"$WORK/guest.out" 2>"$WORK/guest.err" &
    guest_pid=$!
    status=0
    timeout 30 tail --pid="$HOST_PID" -f /dev/null || status=$?
    [ "$status" -eq 0 ] || fail "the host is still held by the guest's pause after 30 s"
    wait "$HOST_PID" || fail "the host failed"
    kill "$guest_pid" 2>/dev/null || true
    paused=$(sed -n 's/^paused=\([0-9]*\).*/\1/p' "$WORK/host.out")
    [ "${paused:-0}" -gt 0 ] || fail "the guest's pause never held the host"
    grep -qx 'notice=paused by the other player: any key goes on in N s' "$WORK/host.out" ||
      fail "the host's window did not count down to the end of the pause"
    grep -qx 'notice=paused by the other player: any key goes on' "$WORK/host.out" ||
      fail "the host's window did not say that a key goes on"
    got=$(keys_read "$WORK/host.seq")
    # One of the 30 keys ended the pause and was taken away with it.
    [ "${#got}" -eq 30 ] || fail "the host read '$got': not P and 29 of its 30 keys"
    echo "the guest's endless pause ended with the host's key after 1.5 s; read: $got"
    ;;
  late_spectator)
    # Matches one after the other ("y" at each final result) for as long as
    # the script lasts, the guest sweeping too at first: the host's screen
    # holds still once its script is used up.
    printf 'P %s\n' "$(sweep_script 1800 32 30 1 y)" >"$WORK/host.keys"
    printf '%s\n' "$GUEST_KEYS" >"$WORK/guest.keys"
    start_host_in_a "$WORK/host.out" --keys-file "$WORK/host.keys" --say-at-read 300000 \
      --linger-ms 500 --png "$WORK/host.png"
    in_b "$PEER" --join "$PAIR_A_IP:$HOST_PORT" --keys-file "$WORK/guest.keys" \
      >"$WORK/guest.out" 2>"$WORK/guest.err" &
    for _ in $(seq 600); do
      grep -q '^at-read=' "$WORK/host.out" && break
      kill -0 "$HOST_PID" 2>/dev/null || fail "the host ended before its 300,000th read"
      sleep 0.1
    done
    grep -q '^at-read=' "$WORK/host.out" || fail "the host did not get to its 300,000th read"
    status=0
    in_b timeout 60 "$PEER" --spectate "$PAIR_A_IP:$HOST_PORT" --png "$WORK/spectator.png" \
      >"$WORK/spectator.out" 2>"$WORK/spectator.err" || status=$?
    wait "$HOST_PID" || fail "the host failed"
    grep -q 'The match has ended' "$WORK/spectator.err" ||
      fail "the spectator did not see the match to its end: $(cat "$WORK/spectator.err")"
    [ "$status" -eq 3 ] || fail "the spectator exited with $status"
    cmp -s "$WORK/host.png" "$WORK/spectator.png" || fail "the spectator's last picture is not the host's"
    echo "a spectator that came after $(sed -n 's/^at-read=//p' "$WORK/host.out") reads saw the match to the host's last picture"
    ;;
  *) echo "unknown case $CASE" >&2; exit 2 ;;
esac
