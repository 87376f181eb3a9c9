#!/usr/bin/env bash
# Online windows under one X server whose programs talk between two network
# namespaces (netns_lib.sh's pair), the host in A and the others in B:
#
#   online_netns_window_test.sh MODE PATH/TO/murgolax [PATH/TO/murgolax-netplay-peer
#                               [PATH/TO/murgolax-net-stranger]]
#
# paused: the guest pauses the battle; the host types 21 keys into its
#   window meanwhile; the guest ends the pause: the host's recording reads
#   all 21, in the order typed, after the pause.
# late_spectator: a headless host and guest (murgolax-netplay-peer) play
#   300,000 reads of fast play; then a spectator's window comes, and shows
#   the host's picture exactly (the hash of a frame it presents is that of
#   the host's screen) once the host's script is used up.
# slots: a stranger next door (another address of B) keeps 16 silent
#   connections to the host open all along; the guest's window still gets in
#   at once, and after 5 s with nothing between it and the host (both
#   windows holding the game) it comes back and the match goes on.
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
# NAME.log (with MURGOLAX_TRACE in the environment, its trace there); sets
# WIN_PID.
start_window() {
  local name=$1 ns=$2
  shift 2
  ip netns exec "$ns" env ${MURGOLAX_TRACE:+MURGOLAX_TRACE="$MURGOLAX_TRACE"} "$GAME" \
    --window 640x480 "$@" >"$WORK/$name.log" 2>&1 &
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
    wait_for_line . "$WORK/host.keys" 5 || true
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
  late_spectator)
    PEER=${3:?the late_spectator mode needs murgolax-netplay-peer}
    # shellcheck source=SCRIPTDIR/../net/netplay_lib.sh
    . "$(dirname "${BASH_SOURCE[0]}")/../net/netplay_lib.sh" || exit 1
    # The peers speak as this build of the game does. Matches follow one
    # another ("y" at each final result) as long as the host's script lasts,
    # the guest sweeping too at first: once the host's script is used up,
    # its screen holds still.
    version=$("$GAME" --version | awk 'NR == 1 { print $2 }')
    printf 'P %s\n' "$(sweep_script 1800 32 30 1 y)" >"$WORK/host.keys"
    printf '%s\n' "$GUEST_KEYS" >"$WORK/guest.keys"
    in_a "$PEER" --host 0 --bind "$PAIR_A_IP" --version "$version" --keys-file "$WORK/host.keys" \
      --say-at-read 300000 --linger-ms 60000 >"$WORK/host.log" 2>&1 &
    PIDS+=($!)
    port=$(port_of "$WORK/host.log") || fail "the host did not start"
    in_b "$PEER" --join "$PAIR_A_IP:$port" --version "$version" --keys-file "$WORK/guest.keys" \
      >"$WORK/guest.log" 2>&1 &
    PIDS+=($!)
    wait_for_line '^at-read=' "$WORK/host.log" 60 || fail "the host did not get to its 300,000th read"
    MURGOLAX_TRACE="$WORK/spectator.trace" start_window spectator "$PAIR_B" \
      --spectate "$PAIR_A_IP:$port"
    new_window >/dev/null || fail "no spectator window"
    wait_for_line '^linger-hash=' "$WORK/host.log" 60 || true
    hash=$(sed -n 's/^linger-hash=//p' "$WORK/host.log")
    [ -n "$hash" ] || fail "the host's script did not come to its end"
    shown() { awk -v h="$hash" '$1 == "present" && $4 == h { found = 1 } END { exit !found }' \
      "$WORK/spectator.trace" 2>/dev/null; }
    for _ in $(seq 100); do
      shown && break
      sleep 0.1
    done
    shown || fail "the spectator's window never showed the host's picture ($hash)"
    echo "PASS: a spectator's window that came after 300,000 reads showed the host's picture"
    ;;
  slots)
    stranger=${4:?the slots mode needs murgolax-net-stranger}
    command -v nft >/dev/null || { echo "SKIP: nft is not installed"; exit 77; }
    ip -n "$PAIR_B" addr add 10.47.3.3/24 dev "${NS}y"
    start_window host "$PAIR_A" --host=47470 --no-port-mapping --record "$WORK/host.keys"
    HOST_PID=$WIN_PID
    HOST_WIN=$(new_window) || fail "no host window"
    in_b "$stranger" silent --to "$PAIR_A_IP:47470" --from 10.47.3.3 --count 16 --for-ms 60000 \
      >"$WORK/stranger.log" 2>&1 &
    PIDS+=("$!")
    sleep 1.5  # the stranger's connections are open
    start_window guest "$PAIR_B" --join "$PAIR_A_IP"
    GUEST_PID=$WIN_PID
    GUEST_WIN=$(new_window "$HOST_WIN") || fail "no guest window"
    xdotool windowmove "$HOST_WIN" 0 0
    xdotool windowmove "$GUEST_WIN" 800 0
    # The guest is in when both windows show the game's title menu, rather
    # than the host's waiting line and the guest's "Connecting".
    same=""
    for _ in $(seq 50); do
      shot "$HOST_WIN" host
      shot "$GUEST_WIN" guest
      [ "$(differ host guest)" = 0 ] && { same=1; break; }
      sleep 0.1
    done
    [ -n "$same" ] || fail "the guest did not get in past the stranger"
    type_into "$HOST_WIN" p
    sleep 1
    # Nothing between the guest and the host for 5 s, the stranger's
    # connections going on: both windows hold the game, then the guest
    # comes back.
    in_a nft -f - <<NFT
table inet cut {
  chain up { type filter hook input priority 0; policy accept; ip saddr $PAIR_B_IP drop; }
  chain down { type filter hook output priority 0; policy accept; ip daddr $PAIR_B_IP drop; }
}
NFT
    sleep 2.5
    shot "$HOST_WIN" held  # with the notice of the lost link
    sleep 2.5
    in_a nft delete table inet cut
    # Back: the notices gone, both windows show one picture.
    same=""
    for _ in $(seq 100); do
      shot "$HOST_WIN" host
      shot "$GUEST_WIN" guest
      if [ "$(differ host guest)" = 0 ] && [ "$(differ host held)" != 0 ]; then
        same=1
        break
      fi
      sleep 0.1
    done
    [ -n "$same" ] || fail "the guest did not come back: the two windows differ"
    # The match goes on: the guest's tank moves in the host's window.
    type_into "$GUEST_WIN" period period period period
    sleep 0.5
    shot "$HOST_WIN" moved
    [ "$(differ host moved)" != 0 ] || fail "the guest's keys no longer reach the match"
    kill -0 "$HOST_PID" 2>/dev/null || fail "the host's program ended"
    ! grep -q "No word from the other player" "$WORK/host.log" "$WORK/guest.log" ||
      fail "the match ended"
    echo "PASS: the guest got in past 16 silent connections and came back after 5 s"
    ;;
  *) echo "unknown mode $MODE" >&2; exit 2 ;;
esac
