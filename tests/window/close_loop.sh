#!/usr/bin/env bash
# The game left through its closing screen again and again with every core
# busy, each run under its own virtual X server:
#
#   tests/window/close_loop.sh [PATH/TO/murgolax] [RUNS] [PARALLEL]
#
# A run: the title menu for two seconds, a screenshot, Q, Y (the closing
# screen), a screenshot, a key; the game must then end with status 0.
# RUNS (default 100) are shared among PARALLEL (default 4) sessions at a
# time, while one busy loop per core (at the lowest priority) keeps the
# machine loaded. Prints how many runs ended with status 0 and exits 1 when
# any did not. Needs Xvfb, xdotool and ImageMagick's import.
set -u
# shellcheck source=SCRIPTDIR/../../tools/xsession.sh
. "$(dirname "${BASH_SOURCE[0]}")/../../tools/xsession.sh" || exit 1

GAME=${1:-build/app/murgolax}
RUNS=${2:-100}
PARALLEL=${3:-4}
xsession_require "$GAME" Xvfb xdotool import || exit 1
xsession_init close-loop

BUSY=()
for _ in $(seq "$(nproc)"); do
  nice -n 19 bash -c 'while :; do :; done' &
  BUSY+=($!)
done
stop_busy() {
  kill "${BUSY[@]}" 2>/dev/null
  xsession_cleanup
}
trap stop_busy EXIT

# session N COUNT: COUNT runs under one X server; one line per run in
# $WORK/results.N: the exit status, or "none" when the game did not end.
session() {
  local n=$1 count=$2
  WORK="$WORK/session.$n"  # the session's own display number file
  mkdir -p "$WORK"
  xsession_start_xvfb "$WORK/xvfb.$n.log" || { echo "Xvfb did not start" >"$WORK/results.$n"; return; }
  for _ in $(seq "$count"); do
    xsession_start_game "$WORK/game.$n.log" "$GAME"
    if ! xsession_wait_window 300 alive; then
      echo "no-window" >>"$WORK/results.$n"
      continue
    fi
    xsession_focus_window || :
    sleep 2
    import -window "$WIN" "$WORK/shot.$n.png" 2>/dev/null
    press q
    sleep 0.3
    press y
    sleep 0.5
    import -window "$WIN" "$WORK/shot.$n.png" 2>/dev/null
    press space
    if xsession_wait_game_exit 100; then
      echo "$GAME_STATUS" >>"$WORK/results.$n"
      [ "$GAME_STATUS" -eq 0 ] || cp "$WORK/game.$n.log" "$WORK/failed.$n.$RANDOM.log"
    else
      echo "none" >>"$WORK/results.$n"
      kill "$GAME_PID" 2>/dev/null
      GAME_PID=""
    fi
  done
  kill "$XVFB_PID" 2>/dev/null
}

PIDS=()
for n in $(seq "$PARALLEL"); do
  count=$(((RUNS + PARALLEL - n) / PARALLEL))
  [ "$count" -gt 0 ] || continue
  (session "$n" "$count") &
  PIDS+=($!)
done
wait "${PIDS[@]}"

total=$(cat "$WORK"/session.*/results.* | wc -l)
good=$(cat "$WORK"/session.*/results.* | grep -c '^0$')
echo "$good of $total runs left through the closing screen ended with status 0 ($(nproc) cores busy, $PARALLEL sessions at a time)"
if [ "$good" -ne "$RUNS" ]; then
  sort "$WORK"/session.*/results.* | uniq -c | sed 's/^/  status /'
  for log in "$WORK"/session.*/failed.*; do [ -f "$log" ] && sed 's/^/  /' "$log"; done
  exit 1
fi
