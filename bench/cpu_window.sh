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

GAME=${1:-build/app/murgolax}
SPAN=${2:-10}
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null 2>&1 || { echo "$tool is not installed" >&2; exit 1; }
done
[ -x "$GAME" ] || { echo "no executable at $GAME" >&2; exit 1; }

WORK=$(mktemp -d "${TMPDIR:-/tmp}/murgolax-cpu.XXXXXX")
XVFB_PID=""
GAME_PID=""
cleanup() {
  [ -n "$GAME_PID" ] && kill "$GAME_PID" 2>/dev/null
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp 3>"$WORK/display" >/dev/null 2>&1 &
XVFB_PID=$!
for _ in $(seq 100); do [ -s "$WORK/display" ] && break; sleep 0.05; done
[ -s "$WORK/display" ] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$WORK/display")"

"$GAME" >/dev/null 2>&1 &
GAME_PID=$!
WIN=""
for _ in $(seq 100); do
  WIN=$(xdotool search --name '^MURGOLAX$' 2>/dev/null | head -n1)
  [ -n "$WIN" ] && break
  sleep 0.1
done
[ -n "$WIN" ] || { echo "no MURGOLAX window" >&2; exit 1; }
xdotool windowfocus --sync "$WIN" 2>/dev/null || xdotool windowfocus "$WIN"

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
