#!/usr/bin/env bash
# The game in a window under a flood of keys, as a stuck input tool would
# type them: XTEST key presses and releases as fast as the X server takes
# them (build/tests/key_flood), during a battle, under a virtual X server:
#
#   bench/flood_window.sh [PATH/TO/murgolax] [SECONDS] [STOPS] [PATH/TO/key_flood]
#
#  - one flood of SECONDS (default 60): the keystrokes typed per second, the
#    game's peak resident memory sampled every 0.2 s, its processor load
#    before, during and after the flood;
#  - STOPS (default 10) further games, each sent SIGTERM at a random moment
#    of a flood: the time until it ended and its exit status.
# Exits 1 when a figure misses its bound (resident memory below 64 MB, every
# SIGTERM ending the game with status 0 within 200 ms, the load from one
# second after the flood on back at the idle figure, within 0.5 % of a core).
set -u
# shellcheck source=SCRIPTDIR/window_lib.sh
. "$(dirname "${BASH_SOURCE[0]}")/window_lib.sh" || exit 1

GAME=${1:-build/app/murgolax}
SPAN=${2:-60}
STOPS=${3:-10}
FLOOD=${4:-$(dirname "$GAME")/../tests/key_flood}
[ -x "$FLOOD" ] || { echo "no key flood program at $FLOOD" >&2; exit 1; }
bench_init flood "$GAME"
bench_start "$GAME"
FAILED=0

# enter_battle: from the title menu into a battle, which takes the keys.
enter_battle() {
  sleep 1
  xdotool key p
  sleep 2
}

echo "murgolax in a 1280x960 window on Xvfb, a battle flooded with , and . keys"
enter_battle
bench_cpu_over "battle, idle, before the flood" 3 | tee "$WORK/idle"

# --- One long flood ------------------------------------------------------------
a=$(bench_cpu_ns "$GAME_PID")
t0=$(bench_now_ns)
"$FLOOD" "$SPAN" >"$WORK/typed" &
FLOOD_PID=$!
peak=0
while kill -0 "$FLOOD_PID" 2>/dev/null; do
  rss=$(awk '/^VmRSS:/ { print $2 }' "/proc/$GAME_PID/status" 2>/dev/null)
  [ -n "$rss" ] && [ "$rss" -gt "$peak" ] && peak=$rss
  sleep 0.2
done
wait "$FLOOD_PID"
t1=$(bench_now_ns)
b=$(bench_cpu_ns "$GAME_PID")
kill -0 "$GAME_PID" 2>/dev/null || { echo "murgolax died in the flood" >&2; exit 1; }
awk -v n="$(cat "$WORK/typed")" -v t="$SPAN" \
  'BEGIN { printf "%-34s %d keystrokes, %.0f a second\n", "flood of " t " s", n, n / t }'
bench_cpu_share "battle, during the flood" "$a" "$b" "$t0" "$t1"
awk -v p="$peak" 'BEGIN { printf "%-34s %6.1f MB (VmRSS sampled every 0.2 s)\n", "peak resident memory in the flood", p / 1024 }'
[ "$peak" -lt $((64 * 1024)) ] || { echo "  above 64 MB"; FAILED=1; }
bench_cpu_over "battle, first second after it" 1
bench_cpu_over "battle, seconds 1 to 4 after it" 3 | tee "$WORK/after"
bench_memory "memory after the flood"
awk '{ v[NR] = $(NF - 3) } END { if (v[2] - v[1] > 0.5) { print "  not back to idle within 1 s"; exit 1 } }' \
  "$WORK/idle" "$WORK/after" || FAILED=1

# --- SIGTERM at random moments of a flood -------------------------------------
worst=0
good=0
for i in $(seq "$STOPS"); do
  kill "$GAME_PID" 2>/dev/null
  wait "$GAME_PID" 2>/dev/null
  xsession_start_game /dev/null "$GAME"
  xsession_wait_window 300 || { echo "no MURGOLAX window for stop $i" >&2; exit 1; }
  xsession_focus_window || :
  enter_battle
  "$FLOOD" 30 >/dev/null &
  FLOOD_PID=$!
  sleep "$(awk -v s="$RANDOM" 'BEGIN { printf "%.3f", 0.5 + 4.5 * s / 32767 }')"
  t0=$(bench_now_ns)
  kill -TERM "$GAME_PID"
  while kill -0 "$GAME_PID" 2>/dev/null && [ $(($(bench_now_ns) - t0)) -lt 5000000000 ]; do
    sleep 0.002
  done
  t1=$(bench_now_ns)
  if kill -0 "$GAME_PID" 2>/dev/null; then
    status=none
  else
    wait "$GAME_PID"
    status=$?
  fi
  GAME_PID=""
  kill "$FLOOD_PID" 2>/dev/null
  wait "$FLOOD_PID" 2>/dev/null
  ms=$(((t1 - t0) / 1000000))
  [ "$ms" -gt "$worst" ] && worst=$ms
  if [ "$status" = 0 ] && [ "$ms" -le 200 ]; then
    good=$((good + 1))
  else
    echo "  stop $i: status $status after $ms ms"
    FAILED=1
  fi
done
printf "%-34s %d of %d ended with status 0 within 200 ms, the slowest after %d ms\n" \
  "SIGTERM during a flood" "$good" "$STOPS" "$worst"
exit "$FAILED"
