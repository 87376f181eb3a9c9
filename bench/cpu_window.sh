#!/usr/bin/env bash
# Processor load of the game in a window, under a virtual X server:
#
#   bench/cpu_window.sh [PATH/TO/murgolax] [SECONDS]
#
# Measures the share of one core that murgolax uses (all its threads' time on
# a processor, bench_lib.sh's clock) over SECONDS (default 10) each at the
# title menu, in an idle battle and in a battle with a key held down (the
# desktop's key repeat moving player 1's tank back and forth).
set -u
# shellcheck source=SCRIPTDIR/window_lib.sh
. "$(dirname "${BASH_SOURCE[0]}")/window_lib.sh" || exit 1

GAME=${1:-build/app/murgolax}
SPAN=${2:-10}
bench_init cpu "$GAME"
bench_start "$GAME"

echo "murgolax in a 1280x960 window on Xvfb, ${SPAN} s per figure"
sleep 2
bench_cpu_over "title menu" "$SPAN"

xdotool key p
sleep 3
bench_cpu_over "battle, idle" "$SPAN"

# Hold "," and then "." so that the tank keeps moving within the field.
HALF=$(awk -v s="$SPAN" 'BEGIN { print s / 2 }')
a=$(bench_cpu_ns "$GAME_PID")
t0=$(bench_now_ns)
xdotool keydown comma
sleep "$HALF"
xdotool keyup comma keydown period
sleep "$HALF"
xdotool keyup period
bench_cpu_share "battle, key held" "$a" "$(bench_cpu_ns "$GAME_PID")" "$t0" "$(bench_now_ns)"
