#!/usr/bin/env bash
# Memory of the game in a window resized to a huge size and back, on a
# 16-bit screen (where the picture is scaled into a buffer of its own and
# converted), under a virtual X server:
#
#   bench/resize_window.sh [PATH/TO/murgolax] [SIZE...]
#
# For each SIZE (default 20000x20000 32767x32767): the window resized to it
# for 3 s of the animated title menu, then back to 1280x960 for 3 s; the
# resident memory (VmRSS) at the large size and after the return. Exits 1
# when the memory after a return is not below 64 MB or the game died.
set -u
# shellcheck source=SCRIPTDIR/window_lib.sh
. "$(dirname "${BASH_SOURCE[0]}")/window_lib.sh" || exit 1

GAME=${1:-build/app/murgolax}
shift
[ $# -gt 0 ] || set -- 20000x20000 32767x32767
bench_init resize "$GAME"
xsession_start_xvfb /dev/null 1600x1200x16 || { echo "Xvfb did not start" >&2; exit 1; }
xsession_start_game /dev/null "$GAME"
xsession_wait_window 300 || { echo "no MURGOLAX window" >&2; exit 1; }
FAILED=0

rss_mb() {
  awk '/^VmRSS:/ { printf "%.1f", $2 / 1024 }' "/proc/$GAME_PID/status"
}

echo "murgolax in a window on a 16-bit Xvfb screen, the title menu running"
sleep 2
printf "%-34s %6s MB (VmRSS)\n" "at 1280x960" "$(rss_mb)"
for size in "$@"; do
  xdotool windowsize "$WIN" "${size%x*}" "${size#*x}"
  sleep 3
  kill -0 "$GAME_PID" 2>/dev/null || { echo "murgolax died at $size" >&2; exit 1; }
  printf "%-34s %6s MB\n" "at $size" "$(rss_mb)"
  xdotool windowsize "$WIN" 1280 960
  sleep 3
  kill -0 "$GAME_PID" 2>/dev/null || { echo "murgolax died back at 1280x960" >&2; exit 1; }
  back=$(rss_mb)
  printf "%-34s %6s MB\n" "back at 1280x960" "$back"
  awk -v m="$back" 'BEGIN { exit !(m < 64) }' || { echo "  not below 64 MB"; FAILED=1; }
done
bench_memory "memory at the end"
exit "$FAILED"
