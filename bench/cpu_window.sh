#!/usr/bin/env bash
# Processor load of the game in a window, under a virtual X server:
#
#   bench/cpu_window.sh [PATH/TO/murgolax] [SECONDS]
#
# Measures the share of one core that murgolax uses (all its threads, user
# and system time from /proc/PID/stat) over SECONDS (default 10) each at the
# title menu, in an idle battle and in a battle with a key held down (the
# desktop's key repeat moving player 1's tank back and forth).
set -u
# shellcheck source=SCRIPTDIR/../tools/xsession.sh
. "$(dirname "${BASH_SOURCE[0]}")/../tools/xsession.sh" || exit 1

GAME=${1:-build/app/murgolax}
SPAN=${2:-10}
xsession_require "$GAME" Xvfb xdotool || exit 1

xsession_init cpu
xsession_start_quiet 100 "$GAME" || exit 1

TICKS=$(getconf CLK_TCK)
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$GAME_PID/stat"; }

# measure LABEL: prints the share of one core over SPAN seconds.
measure() {
  local a b t0 t1
  a=$(cpu_ticks)
  t0=$(date +%s.%N)
  sleep "$SPAN"
  b=$(cpu_ticks)
  t1=$(date +%s.%N)
  awk -v l="$1" -v d=$((b - a)) -v hz="$TICKS" -v t0="$t0" -v t1="$t1" \
    'BEGIN { printf "%-28s %6.2f %% of one core\n", l, 100 * d / hz / (t1 - t0) }'
}

echo "murgolax in a 1280x960 window on Xvfb, ${SPAN} s per figure"
sleep 2
measure "title menu"

xdotool key p
sleep 3
measure "battle, idle"

# Hold "," and then "." so that the tank keeps moving within the field.
HALF=$(awk -v s="$SPAN" 'BEGIN { print s / 2 }')
a=$(cpu_ticks)
t0=$(date +%s.%N)
xdotool keydown comma
sleep "$HALF"
xdotool keyup comma keydown period
sleep "$HALF"
xdotool keyup period
b=$(cpu_ticks)
t1=$(date +%s.%N)
awk -v l="battle, key held" -v d=$((b - a)) -v hz="$TICKS" -v t0="$t0" -v t1="$t1" \
  'BEGIN { printf "%-28s %6.2f %% of one core\n", l, 100 * d / hz / (t1 - t0) }'
