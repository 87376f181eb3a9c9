#!/usr/bin/env bash
# The guest's key to pixel by code, in real windows across the namespaces of
# tests/net/homes_lib.sh (root): the lobby and coturn in an "internet", the
# host's window in home 1 and the guest's in home 2, both on one Xvfb. The
# guest's router lets the two meet (direct) or gives every destination a new
# port (only TURN joins them: relayed), and its line to the internet adds
# nothing or 50 ms each way (wirefilter). The guest joins by the room's
# code, as a player types it; the host's ENet, which the host offers, is not
# reachable from another home, so WebRTC carries the match, which both title
# bars say. The guest moves its tank KEYS times (default 40), and each key
# is timed as bench/net_window_latency.sh does: from the guest's window
# taking it to the first presented frame that differs.
#
#   sudo bash bench/bycode_window_latency.sh PATH/TO/murgolax PATH/TO/murgolax-lobby [KEYS]
set -u
# shellcheck source=SCRIPTDIR/net_window_lib.sh
. "$(dirname "${BASH_SOURCE[0]}")/net_window_lib.sh" || exit 1
GAME=${1:?usage: bycode_window_latency.sh GAME LOBBY [KEYS]}
export LOBBY=${2:?}
KEYS=${3:-40}
xsession_require "$GAME" Xvfb xdotool ip nft || exit 1
xsession_init bycode-latency
# shellcheck source=SCRIPTDIR/../tests/net/homes_lib.sh
. "$(dirname "${BASH_SOURCE[0]}")/../tests/net/homes_lib.sh"
PIDS=()
trap 'xsession_end "${PIDS[@]}"; homes_cleanup; xsession_cleanup' EXIT
xsession_start_xvfb "$WORK/xvfb.log" || fail "Xvfb did not start"

title() { xdotool getwindowname "$1" 2>/dev/null; }

# measure KIND DELAY: one match; prints the path, then the frame period and
# each key's time.
measure() {
  local kind=$1 delay=$2 host_win guest_win code
  homes_two "$kind" "$delay" >/dev/null
  start_lobby lobby
  in_home 1 "$GAME" --host=47470 --no-port-mapping --lobby="$LOBBY_URL" --window 640x480 \
    >"$WORK/host.log" 2>&1 &
  PIDS+=($!)
  wait_for_line '^murgolax: room ' "$WORK/host.log" || fail "the host opened no room"
  code=$(sed -n 's/^murgolax: room \([^ ]*\) .*/\1/p' "$WORK/host.log")
  host_win=$(xdotool search --sync --name '^MURGOLAX' | head -n1)
  rm -f "$WORK/trace"
  in_home 2 env MURGOLAX_TRACE="$WORK/trace" "$GAME" --join="$code" --lobby="$LOBBY_URL" \
    --window 640x480 >"$WORK/guest.log" 2>&1 &
  PIDS+=($!)
  for _ in $(seq 300); do
    guest_win=$(xdotool search --name '^MURGOLAX' | grep -vxF "$host_win" | head -n1)
    [ -n "$guest_win" ] && title "$guest_win" | grep -q ' ms' && break
    sleep 0.1
  done
  title "$guest_win" | grep -q ' ms' || fail "the guest's window did not connect: $(title "$guest_win")"
  title "$guest_win" | sed -n 's/^MURGOLAX - \([a-zA-Z]*\), \([0-9]*\) ms.*/path \1, round trip \2 ms/p'
  guest_moves "$host_win" "$guest_win" "$KEYS"
  key_to_pixel "$WORK/trace"
  xsession_end "${PIDS[@]}"
  PIDS=()
  homes_cleanup
  HOMES=()
}

for kind in cone symmetric; do
  for delay in 0 50; do
    out=$(measure "$kind" "$delay") || exit 1
    path=$(head -n1 <<<"$out")
    period=$(sed -n 2p <<<"$out")
    times=$(tail -n +3 <<<"$out")
    summary "$kind router, $delay ms added each way, $path" <<<"$times"
    awk -v rt=$((2 * delay)) -v f="$period" '$1 > rt + f { n++ } END {
      printf "; %d over the round trip (%d ms added) and one frame (%.1f ms)\n", n, rt, f }' <<<"$times"
  done
done
