#!/usr/bin/env bash
# Pacing, input latency and memory of the game in a window, under a virtual
# X server:
#
#   bench/pacing_window.sh [PATH/TO/murgolax] [CYCLES]
#
# The game runs with its timing trace (MURGOLAX_TRACE, see
# backends/sdl/sdl_platform.h) and is typed at with xdotool:
#  - title menu: the length of CYCLES (default 10) animation cycles, each
#    taken from the first presented frame in which (240, 285) turns red;
#  - one round of a battle, won by player 1 in ten hits: the time from each
#    move key reaching the program to the first presented frame that differs
#    from the one before the key, and to the first that shows the move done
#    (the frame the screen then stays at);
#  - memory: peak and current resident set (VmHWM, VmRSS) at the title menu
#    and after the round.
# Exits 1 when a tool is missing or the game does not come up.
set -u
# shellcheck source=SCRIPTDIR/window_lib.sh
. "$(dirname "${BASH_SOURCE[0]}")/window_lib.sh" || exit 1

GAME=${1:-build/app/murgolax}
CYCLES=${2:-10}
# The trace notes the colour of the pixel the cycle is watched at: (240,
# 285), in the title menu's lower band, which turns red once a cycle.
TRACE_PIXEL=240,285
bench_init pacing "$GAME"
TRACE="$WORK/trace"
bench_start "$GAME" MURGOLAX_TRACE="$TRACE" MURGOLAX_TRACE_PIXEL="$TRACE_PIXEL"

# Cycle starts: presents whose sample turned red since the present before.
cycle_starts() {
  awk '$1 == "present" { if (seen && last != 4 && $3 == 4) n++; last = $3; seen = 1 }
       END { print n + 0 }' "$TRACE"
}

wait_for_line '^start ' "$TRACE" 10 || true
echo "murgolax in a 1280x960 window on Xvfb"
awk '$1 == "start" { printf "display refresh period             %6.2f ms\n", $3 / 1e6; exit }' "$TRACE"

# --- Title menu ---------------------------------------------------------------
for _ in $(seq $((CYCLES * 4 + 20))); do
  [ "$(cycle_starts)" -gt "$CYCLES" ] && break
  sleep 0.5
done
[ "$(cycle_starts)" -gt "$CYCLES" ] || { echo "the title menu did not cycle" >&2; exit 1; }
awk -v cycles="$CYCLES" '
  $1 == "present" {
    if (seen && last != 4 && $3 == 4 && n <= cycles) start[n++] = $2
    last = $3; seen = 1
  }
  END {
    for (i = 1; i <= cycles; i++) {
      len[i] = (start[i] - start[i - 1]) / 1e6
      sum += len[i]
      if (i == 1 || len[i] < lo) lo = len[i]
      if (i == 1 || len[i] > hi) hi = len[i]
    }
    mean = sum / cycles
    dev = (hi - mean > mean - lo ? hi - mean : mean - lo) / mean * 100
    printf "title cycle over %d cycles          mean %.2f ms, min %.2f, max %.2f, largest deviation %.2f %%\n",
      cycles, mean, lo, hi, dev
    printf "  (100,498 delay iterations of 10 us = 1004.98 ms, the rest is drawing)\n"
    printf "  cycles:"
    for (i = 1; i <= cycles; i++) printf " %.2f", len[i]
    printf "\n"
  }' "$TRACE"
bench_memory "memory at the title menu"

# --- One round ------------------------------------------------------------------
# The fields come up the same on every run from start-up. Player 1 fires
# after the tanks meet: R the top tank moves right ten times to x 300, L the
# bottom one ten times left to 200 (a barrier covers x 300 on that field).
xdotool key p
sleep 2.5
press_and_wait() {
  xdotool key "$1"
  sleep "$2"
}
for place in R R R L R R R R R R; do
  for _ in $(seq 10); do
    if [ "$place" = R ]; then press_and_wait period 0.15; else press_and_wait 4 0.15; fi
  done
  press_and_wait space 0.8
done
sleep 0.5

# key codes: "p" 112, "." 46, "4" 52, " " 32.
awk "$BENCH_MEDIAN_AWK"'
  function settle() {
    if (pending && first_present < 0) missing++
    if (pending && first_present >= 0) {
      for (i = first_present; i < np; i++) if (hash[i] == hash[np - 1]) break
      changed[nk] = (ptime[first_present] - key_at) / 1e6
      done[nk] = (ptime[i] - key_at) / 1e6
      nk++
    }
    pending = 0
  }
  # v[0] to v[n - 1], sorted into s[1] to s[n].
  function stats(label, v, n,    i, j, t, sum, s) {
    for (i = 1; i <= n; i++) s[i] = v[i - 1]
    for (i = 2; i <= n; i++) for (j = i; j > 1 && s[j - 1] > s[j]; j--) { t = s[j]; s[j] = s[j - 1]; s[j - 1] = t }
    for (i = 1; i <= n; i++) sum += s[i]
    printf "%-34s mean %6.2f ms, median %6.2f, 90th %6.2f, max %6.2f (%d keys)\n",
      label, sum / n, median(s, n), s[int(n * 0.9) + 1], s[n], n
  }
  $1 == "start" { period = $3 / 1e6 }
  $1 == "key" {
    settle()
    if ($3 == 112) battle = 1
    else if (battle && ($3 == 46 || $3 == 52)) {
      pending = 1; key_at = $2; before = np > 0 ? hash[np - 1] : ""; first_present = -1
    }
  }
  $1 == "present" {
    ptime[np] = $2; hash[np] = $4
    if (pending && first_present < 0 && $4 != before) first_present = np
    np++
  }
  END {
    settle()
    if (nk == 0) { print "no move keys were traced"; exit 1 }
    stats("key to first changed frame", changed, nk)
    stats("key to frame with the move done", done, nk)
    for (i = 0; i < nk; i++) if (changed[i] > period) late++
    printf "  keys whose first changed frame took longer than one period (%.2f ms): %d of %d\n",
      period, late + 0, nk
    printf "  (a move is two puts, each held 2.5 ms so that beams can be seen)\n"
    if (missing) printf "  keys followed by no changed frame: %d\n", missing
  }' "$TRACE"
bench_memory "memory after a round of battle"
