#!/usr/bin/env bash
# What a recording costs, for docs/figures.md: the game in a window under
# Xvfb with --record, in a battle that nobody plays for SECONDS (default
# 20): the lines its idle reads make, their size and how often they go out.
set -u
# shellcheck source=SCRIPTDIR/../window_lib.sh
. "$(dirname "${BASH_SOURCE[0]}")/../window_lib.sh" || exit 1
GAME=${1:-build/app/murgolax}
SPAN=${2:-20}
bench_init recording "$GAME"
REC="$WORK/idle.rec"
xsession_start_quiet 300 "$GAME" --record "$REC" || exit 1
sleep 1.5
xdotool key p
sleep "$SPAN"
kill -TERM "$GAME_PID"
xsession_wait_game_exit 100 || { echo "the game did not end" >&2; exit 1; }
# The idle lines after the battle began, but for the last (cut by the end).
awk -v span="$SPAN" '
  started && /^@[0-9]+ idle/ { t[++n] = substr($1, 2) + 0; bytes[n] = length($0) + 1 }
  /^@[0-9]+ p$/ { started = 1 }
  END {
    if (n < 3) { print "too few idle lines: " n > "/dev/stderr"; exit 1 }
    n--
    for (i = 1; i <= n; i++) total += bytes[i]
    gap = (t[n] - t[1]) / (n - 1)
    printf "%d s of an idle battle recorded in %d lines: %.1f bytes a line, one every %.0f ms", span, n, total / n, gap
    printf " on average (%.0f KB an hour).\n", total / n * 3600000 / gap / 1000
  }' "$REC"
