#!/usr/bin/env bash
# Online windows under one X server whose programs talk between two network
# namespaces (netns_lib.sh's pair), the host in A and the others in B:
#
#   online_netns_window_test.sh MODE PATH/TO/murgolax [PATH/TO/murgolax-netplay-peer]
#
# paused: the guest pauses the battle; the host types 21 keys into its
#   window meanwhile; the guest ends the pause: the host's recording reads
#   all 21, in the order typed, after the pause.
#
# Exits 0 when it passed, 1 on a failure, 77 (skipped) without Xvfb,
# xdotool, ImageMagick or network namespaces.
set -u
# shellcheck source=SCRIPTDIR/../../tools/xsession.sh
. "$(dirname "${BASH_SOURCE[0]}")/../../tools/xsession.sh" || exit 1
# shellcheck source=SCRIPTDIR/online_window_lib.sh
. "$(dirname "${BASH_SOURCE[0]}")/online_window_lib.sh" || exit 1
# shellcheck source=SCRIPTDIR/../net/netns_lib.sh
. "$(dirname "${BASH_SOURCE[0]}")/../net/netns_lib.sh" || exit 1

MODE=${1:?usage: online_netns_window_test.sh MODE PATH/TO/murgolax [PATH/TO/murgolax-netplay-peer]}
GAME=${2:?}
xsession_test "online-$MODE" Xvfb xdotool import compare
PIDS=()
cleanup_all() {
  xsession_end "${PIDS[@]}"
  netns_pair_cleanup
  xsession_cleanup
}
trap cleanup_all EXIT
netns_pair_setup
# shellcheck disable=SC2034  # read by fail
FAIL_LOGS="*.log"

# start_window NAME NS ARGS...: the game in namespace NS, its output to
# NAME.log; prints nothing, sets WIN_PID.
start_window() {
  local name=$1 ns=$2
  shift 2
  ip netns exec "$ns" "$GAME" --window 640x480 "$@" >"$WORK/$name.log" 2>&1 &
  WIN_PID=$!
  PIDS+=("$WIN_PID")
}

# The tokens of a recording's reads that took a key, one a line.
keys_read() { sed '1d;$d' "$1" | tr -s ' ' '\n' | grep -v -e '^idle' -e '^@' -e '^$' || true; }

case "$MODE" in
  paused)
    start_window host "$PAIR_A" --host=47470 --no-port-mapping --record "$WORK/host.keys"
    HOST_PID=$WIN_PID
    HOST_WIN=$(new_window) || fail "no host window"
    start_window guest "$PAIR_B" --join "$PAIR_A_IP"
    GUEST_PID=$WIN_PID
    GUEST_WIN=$(new_window "$HOST_WIN") || fail "no guest window"
    xdotool windowmove "$HOST_WIN" 0 0
    xdotool windowmove "$GUEST_WIN" 800 0
    # The battle starts once the guest is in: its window shows the title menu.
    for _ in $(seq 50); do
      grep -q . "$WORK/host.keys" 2>/dev/null && break
      sleep 0.1
    done
    type_into "$HOST_WIN" p
    sleep 1
    shot "$HOST_WIN" battle
    type_into "$GUEST_WIN" Pause
    # The host's window says who paused.
    for _ in $(seq 50); do
      shot "$HOST_WIN" paused
      [ "$(differ battle paused)" != 0 ] && break
      sleep 0.1
    done
    [ "$(differ battle paused)" != 0 ] || fail "the host's window does not show the guest's pause"
    typed=(comma period comma comma period period comma period period period comma
      comma comma period comma period comma comma period period comma)
    type_into "$HOST_WIN" "${typed[@]}"
    type_into "$GUEST_WIN" x
    sleep 1
    # The guest leaves the match and the closing screen: both programs end.
    type_into "$GUEST_WIN" q y space n
    sleep 1
    type_into "$GUEST_WIN" x
    for pid in "$HOST_PID" "$GUEST_PID"; do
      [ "$(ms_until_gone "$pid")" -lt 3000 ] || fail "a program did not end"
    done
    keys_read "$WORK/host.keys" >"$WORK/read.log"
    expected=$(printf '%s\n' "${typed[@]}" | sed -e 's/comma/,/' -e 's/period/./' | tr -d '\n')
    got=$(sed -n '2,22p' "$WORK/read.log" | tr -d '\n')
    [ "$got" = "$expected" ] ||
      fail "after the pause the host read '$got', not the 21 keys typed '$expected'"
    echo "PASS: all 21 keys typed during the guest's pause were read after it, in order"
    ;;
  *) echo "unknown mode $MODE" >&2; exit 2 ;;
esac
