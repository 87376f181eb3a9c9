#!/usr/bin/env bash
# The real game in a real window: starts a virtual X server, runs murgolax in
# it, types at it with xdotool and looks at screenshots.
#
#   e2e_window_test.sh PATH/TO/murgolax [PATH/TO/key_flood]
#
# With the key flood program (tests/window/tools/key_flood.cpp), a battle
# is also flooded with keys.
#
# Exits 0 when every step passed, 1 on a failure, 77 (skipped) when Xvfb,
# xdotool or ImageMagick's import/convert are not installed.
set -u
# shellcheck source=SCRIPTDIR/../../tools/xsession.sh
. "$(dirname "${BASH_SOURCE[0]}")/../../tools/xsession.sh" || exit 1

GAME=${1:?usage: e2e_window_test.sh PATH/TO/murgolax [PATH/TO/key_flood]}
FLOOD=${2:-}
xsession_test e2e Xvfb xdotool import convert

# --- The game ---------------------------------------------------------------
step "starting murgolax on $DISPLAY"
xsession_start_game "$WORK/game.log" "$GAME"
xsession_wait_window 300 alive
case $? in
  1) fail "no MURGOLAX window appeared" ;;
  2) fail "murgolax exited early: $(cat "$WORK/game.log")" ;;
esac
xsession_focus_window

xsession_picture
echo "window ${WIDTH}x${HEIGHT}, picture ${PW}x${PH} at ${PX},${PY}"

shoot() {
  local tries
  for tries in 1 2 3 4 5; do
    if import -window "$WIN" "$WORK/shot.png" 2>/dev/null; then return 0; fi
    sleep 0.2
  done
  fail "no screenshot could be taken"
}

# "R G B" (0..255) of screen pixel (x, y) in the last screenshot.
probe() {
  local wx wy
  wx=$(window_x "$1")
  wy=$(window_y "$2")
  convert "$WORK/shot.png" -format \
    "%[fx:int(255*p{$wx,$wy}.r+0.5)] %[fx:int(255*p{$wx,$wy}.g+0.5)] %[fx:int(255*p{$wx,$wy}.b+0.5)]" info:
}

# near R G B X Y: the screen pixel (X, Y) shows about that colour.
near() {
  local want_r=$1 want_g=$2 want_b=$3 r g b
  read -r r g b < <(probe "$4" "$5")
  local d=$(( (r - want_r) * (r - want_r) + (g - want_g) * (g - want_g) + (b - want_b) * (b - want_b) ))
  [ "$d" -le 1200 ]
}

# count_near R G B X1 Y1 X2 Y2 ...: how many of the points show that colour.
count_near() {
  local r=$1 g=$2 b=$3 n=0
  shift 3
  while [ $# -ge 2 ]; do
    near "$r" "$g" "$b" "$1" "$2" && n=$((n + 1))
    shift 2
  done
  echo "$n"
}


is_title() {
  near 0 0 170 5 5 && near 0 0 170 635 345 && near 170 170 170 15 200 && near 170 170 170 620 60
}
is_instructions() {
  # Black background; the 200 star points may hit a probe or two.
  [ "$(count_near 0 0 0 100 20  300 20  500 20  620 300  20 330  300 335)" -ge 5 ]
}
is_battle() {
  # The brown field, with grass, specks, trees and barriers here and there.
  [ "$(count_near 170 85 0 50 60  150 100  250 150  350 200  450 120  550 220  600 80  100 200  400 60  500 180)" -ge 7 ]
}

# --- Title menu, instructions and back --------------------------------------
step "title menu"
xsession_until 30 is_title || fail "timed out waiting for the title menu"

step "instructions (i)"
press i
xsession_until 30 is_instructions || fail "timed out waiting for the instructions"

step "back to the title menu (any key)"
press x
xsession_until 30 is_title || fail "timed out waiting for the title menu again"

# --- A battle ----------------------------------------------------------------
step "battle (p)"
press p
xsession_until 30 is_battle || fail "timed out waiting for the battlefield"

# Player 2's tank starts at (300, 250); its band of rows changes when it moves.
band() {
  shoot
  local y0 y1
  y0=$(window_y 245)
  y1=$(window_y 290)
  convert "$WORK/shot.png" -crop "${PW}x$((y1 - y0))+${PX}+${y0}" +repage "$WORK/$1.png"
}
moved() {
  band after
  local diff
  diff=$(compare -metric AE "$WORK/before.png" "$WORK/after.png" null: 2>&1)
  [ "${diff%% *}" != "0" ]
}

step "player 2 moves left with keypad 4 (Num Lock on)"
band before
press Num_Lock
sleep 0.2
press KP_4 KP_4 KP_4
sleep 0.5
if ! moved; then
  # Num Lock was on already and is off now: switch it back on.
  press Num_Lock
  sleep 0.2
  press KP_4 KP_4 KP_4
  xsession_until 15 moved || fail "timed out waiting for player 2's tank to move"
fi

# --- Quit: Q, Y, any key, N, any key on the closing screen --------------------
step "quit the battle (q y), final result (any key), no new match (n), closing screen (any key)"
for key in q y space n space; do
  press "$key"
  sleep 0.7
  kill -0 "$GAME_PID" 2>/dev/null || [ "$key" = space ] || fail "murgolax exited after '$key'"
done

xsession_wait_game_exit 100 || fail "murgolax did not end after the closing screen"
[ "$GAME_STATUS" -eq 0 ] || fail "murgolax exited with status $GAME_STATUS: $(cat "$WORK/game.log")"
if xdotool search --name '^MURGOLAX$' >/dev/null 2>&1; then fail "the window is still there"; fi

# --- Signals and another client end the game like closing its window ---------
# start_again WHAT: a fresh game at its title menu.
start_again() {
  xsession_start_game "$WORK/game.log" "$@"
  xsession_wait_window 300 alive || fail "no MURGOLAX window appeared for $STEP"
  sleep 1
}
# ends_with_status_0 WHAT: the game ended with status 0 within 5 s.
ends_with_status_0() {
  xsession_wait_game_exit 50 || fail "murgolax did not end on $1"
  [ "$GAME_STATUS" -eq 0 ] || fail "murgolax exited with status $GAME_STATUS on $1: $(cat "$WORK/game.log")"
}

for signal in TERM HUP; do
  STEP="SIG$signal at the title menu"
  step "$STEP"
  start_again "$GAME"
  kill -"$signal" "$GAME_PID"
  ends_with_status_0 "SIG$signal"
done

# A script's background job starts with SIGINT ignored; so does a game
# started under nohup with SIGHUP. Both stay ignored.
STEP="SIGINT and SIGHUP ignored from the start"
step "$STEP"
start_again bash -c "trap '' HUP; exec \"\$0\"" "$GAME"
kill -INT "$GAME_PID"
kill -HUP "$GAME_PID"
sleep 0.5
kill -0 "$GAME_PID" 2>/dev/null || fail "an ignored SIGINT or SIGHUP ended murgolax: $(cat "$WORK/game.log")"
kill -TERM "$GAME_PID"
ends_with_status_0 "SIGTERM after ignored signals"

STEP="another client destroys the window"
step "$STEP"
start_again "$GAME"
xdotool windowclose "$WIN"
ends_with_status_0 "xdotool windowclose"
[ "$(wc -l <"$WORK/game.log")" -eq 1 ] || fail "not one line on stderr after windowclose: $(cat "$WORK/game.log")"

# --- A flood of keys: memory stays flat, SIGTERM still ends the game --------
if [ -n "$FLOOD" ]; then
  STEP="a flood of keys during a battle"
  step "$STEP"
  start_again "$GAME"
  xsession_focus_window
  press p
  sleep 1.5
  "$FLOOD" 4 >/dev/null &
  FLOOD_PID=$!
  sleep 3
  kill -0 "$GAME_PID" 2>/dev/null || fail "murgolax died in the flood: $(cat "$WORK/game.log")"
  # A sanitizer build's own memory (shadow, quarantine) is no measure.
  if ! grep -qa __asan_init "$GAME"; then
    rss=$(awk '/^VmRSS:/ { print $2 }' "/proc/$GAME_PID/status")
    [ "$rss" -lt $((64 * 1024)) ] || fail "murgolax holds $((rss / 1024)) MB in a key flood"
  fi
  # The bound only tells an ignored SIGTERM (it used to wait out the flood)
  # from a prompt one: the 200 ms figure is bench/flood_window.sh's, and a
  # sanitizer build on a busy machine takes its time to check its heap at exit.
  kill -TERM "$GAME_PID"
  xsession_wait_game_exit 50 || fail "murgolax did not end within 5 s of SIGTERM in a key flood"
  [ "$GAME_STATUS" -eq 0 ] || fail "status $GAME_STATUS on SIGTERM in a key flood"
  wait "$FLOOD_PID"
fi

# --- A display that accepts the connection and never answers -----------------
# A stopped X server: the kernel still accepts connections on its socket.
step "a display that never answers"
Xvfb -displayfd 3 -nolisten tcp -noreset 3>"$WORK/silent-display" >/dev/null 2>&1 &
SILENT_PID=$!
trap 'kill -KILL "$SILENT_PID" 2>/dev/null; xsession_cleanup' EXIT
for _ in $(seq 100); do [ -s "$WORK/silent-display" ] && break; sleep 0.05; done
[ -s "$WORK/silent-display" ] || fail "the second Xvfb did not start"
kill -STOP "$SILENT_PID"
started=$SECONDS
xsession_start_game "$WORK/game.log" env DISPLAY=":$(head -n1 "$WORK/silent-display")" "$GAME"
xsession_wait_game_exit 150 || fail "murgolax still waits for a display that never answers"
took=$((SECONDS - started))
kill -CONT "$SILENT_PID"
kill "$SILENT_PID"
[ "$GAME_STATUS" -eq 1 ] || fail "status $GAME_STATUS, not 1, for a display that never answers"
grep -q "did not answer within 10 s" "$WORK/game.log" || fail "no message for a silent display: $(cat "$WORK/game.log")"
[ "$took" -ge 9 ] && [ "$took" -le 13 ] || fail "gave up on a silent display after $took s, not 10"

# --- No display: the game fails at once instead of running with no window ---
# Display 65000 is above every number Xvfb picks for itself.
step "no display to open the window on"
xsession_start_game "$WORK/game.log" env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER DISPLAY=:65000 "$GAME"
xsession_wait_game_exit 100 || fail "murgolax ran on with no display to open its window on"
[ "$GAME_STATUS" -ne 0 ] || fail "murgolax exited with status 0 with no display"

echo "PASS"
