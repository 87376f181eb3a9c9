#!/usr/bin/env bash
# How long two window demos with one seed play alike, under a virtual X
# server:
#
#   bench/demo_drift_window.sh [PATH/TO/murgolax] [RUNS] [SECONDS]
#
# Runs `murgolax --demo=hard,normal --seed 1 --record FILE` RUNS times (default
# 3), one after the other, SECONDS (default 15) each, and prints for every run
# after the first the time into the match (from the read that took the demo's
# P) of the first key the game read that differs from the first run's key at
# that place (reads that found nothing change nothing and are left out). The
# window's clock is real time, so the runs drift apart; on the replay tool's
# virtual clock the same seed plays the same match.
set -u
# shellcheck source=SCRIPTDIR/window_lib.sh
. "$(dirname "${BASH_SOURCE[0]}")/window_lib.sh" || exit 1

GAME=${1:-build/app/murgolax}
RUNS=${2:-3}
SPAN=${3:-15}
bench_init drift "$GAME"
xsession_start_xvfb /dev/null || { echo "Xvfb did not start" >&2; exit 1; }

# The keys read, each with its time in ms, from the read that took P on.
reads() {
  awk '
    /^murgolax-recording/ || /^end / { next }
    {
      for (i = 1; i <= NF; i++) {
        if ($i ~ /^@/) { at = substr($i, 2); continue }
        if ($i ~ /^idle/) continue
        if (!started && $i == "p") { started = 1; zero = at }
        if (started) print at - zero, $i
      }
    }' "$1"
}

echo "murgolax --demo=hard,normal --seed 1 on Xvfb, ${SPAN} s a run"
for run in $(seq "$RUNS"); do
  xsession_start_game /dev/null "$GAME" --demo=hard,normal --seed 1 --record "$WORK/run$run.keys"
  sleep "$SPAN"
  xsession_end "$GAME_PID"
  GAME_PID=""
  reads "$WORK/run$run.keys" >"$WORK/run$run.reads"
  [ "$run" -eq 1 ] && continue
  # The first read whose key differs; its time in the later run.
  paste -d' ' "$WORK/run1.reads" "$WORK/run$run.reads" |
    awk -v run="$run" '
      NF == 4 && $2 != $4 { printf "run %d: the same keys until %.1f s into the match\n", run, $3 / 1000; found = 1; exit }
      END { if (!found) printf "run %d: no read differed\n", run }'
done
