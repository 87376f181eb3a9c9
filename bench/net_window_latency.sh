#!/usr/bin/env bash
# The guest's key-to-pixel time in real windows: a host and a guest window
# under one Xvfb on loopback, the guest's window traced (MURGOLAX_TRACE); the
# guest moves its tank 40 times, and each key's time is taken from the
# moment the guest's window took the key to the first presented frame that
# differs from the one before the key. RUNS fresh sessions (default 3): each
# run's median and maximum, then those of all the keys together, and how
# many keys took longer than the round trip (twice DELAY_MS) and one frame.
#
#   bench/net_window_latency.sh PATH/TO/murgolax PATH/TO/murgolax-udp-relay [DELAY_MS [RUNS]]
#
# DELAY_MS (default 0) is added each way by the relay.
set -u
# shellcheck source=SCRIPTDIR/net_window_lib.sh
. "$(dirname "${BASH_SOURCE[0]}")/net_window_lib.sh" || exit 1
GAME=${1:?usage: net_window_latency.sh GAME RELAY [DELAY_MS [RUNS]]}
RELAY=${2:?}
DELAY=${3:-0}
RUNS=${4:-3}

# One session: prints the frame period and then each key's time, in ms.
measure() {
  net_windows_start netlatency "$GAME"
  "$RELAY" relay --to "$PORT" --delay-min "$DELAY" --delay-max "$DELAY" >"$WORK/relay.out" &
  PIDS+=($!)
  local relay_port
  relay_port=$(port_of "$WORK/relay.out") || { echo "the relay did not start" >&2; exit 1; }
  MURGOLAX_TRACE=$WORK/trace "$GAME" --join "127.0.0.1:$relay_port" \
    --window 640x480 >"$WORK/guest.log" 2>&1 &
  PIDS+=($!)
  sleep 1.5
  GUEST_WIN=$(xdotool search --name '^MURGOLAX$' | grep -vxF "$HOST_WIN" | head -n1)
  [ -n "$HOST_WIN" ] && [ -n "$GUEST_WIN" ] || { echo "the windows did not come" >&2; exit 1; }
  guest_moves "$HOST_WIN" "$GUEST_WIN" 40
  key_to_pixel "$WORK/trace"
}

echo "guest key to pixel in the window, ${DELAY} ms added each way by the relay, ${RUNS} runs"
all=""
period=""
for run in $(seq "$RUNS"); do
  times=$( (measure)) || exit 1
  period=$(head -n1 <<<"$times")
  times=$(tail -n +2 <<<"$times")
  all+="$times"$'\n'
  summary "run $run" <<<"$times"
  echo
done
summary "all runs" <<<"${all%$'\n'}"
awk -v rt=$((2 * DELAY)) -v f="$period" '$1 > rt + f { n++ } END {
  printf "; %d over the round trip (%d ms) and one frame (%.1f ms)\n", n, rt, f }' <<<"${all%$'\n'}"
