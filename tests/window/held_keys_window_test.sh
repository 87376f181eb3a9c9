#!/usr/bin/env bash
# Both players hold their keys at once in the real window: each tank must
# move on its own, which the desktop's single-key repeat does not allow.
# With --classic-repeat only the key pressed last repeats, as before.
#
#   held_keys_window_test.sh PATH/TO/murgolax
#
# Exits 0 when it passed, 1 on a failure, 77 (skipped) without Xvfb, xdotool
# or ImageMagick.
set -u
# shellcheck source=SCRIPTDIR/../../tools/xsession.sh
. "$(dirname "${BASH_SOURCE[0]}")/../../tools/xsession.sh" || exit 1

GAME=${1:?usage: held_keys_window_test.sh PATH/TO/murgolax}
xsession_test held-keys Xvfb xdotool import convert

# A 640x480 window shows the screen's columns one to one.
start() {
  xsession_game "$WORK/game.log" "$GAME" --window 640x480 "$@"
  sleep 1
}

# leftmost Y0 Y1: the leftmost screen column between window rows Y0 and Y1
# that shows the tanks' dark grey (the barriers, of the same colour, never
# reach the rows looked at); 640 when none does.
leftmost() {
  import -window "$WIN" "$WORK/shot.png" 2>/dev/null || fail "no screenshot"
  convert "$WORK/shot.png" -crop "640x$(($2 - $1))+0+$1" +repage txt:- |
    awk -F'[,: ]+' '/#555555/ { if ($1 < min) min = $1 } BEGIN { min = 640 } END { print min }'
}
TOP_ROWS="14 38"       # screen rows 10 to 28: the top tank
BOTTOM_ROWS="350 377"  # screen rows 255 to 275: the bottom tank

# hold: player 1 holds ".", player 2 the digit-row "6", both for two seconds.
hold() {
  xdotool key p
  sleep 1.5
  # shellcheck disable=SC2086
  { TOP0=$(leftmost $TOP_ROWS); BOTTOM0=$(leftmost $BOTTOM_ROWS); }
  [ "$TOP0" -le 205 ] && [ "$BOTTOM0" -le 305 ] ||
    fail "the tanks are not at their start positions: $TOP0 and $BOTTOM0"
  xdotool keydown period keydown 6
  sleep 2
  xdotool keyup 6 keyup period
  sleep 0.5
  # shellcheck disable=SC2086
  { TOP=$(leftmost $TOP_ROWS); BOTTOM=$(leftmost $BOTTOM_ROWS); }
  echo "$* top tank 200 -> $TOP, bottom tank 300 -> $BOTTOM"
}

start
hold "each player's own repeat:"
[ "$TOP" -ge 400 ] || fail "player 1's tank stood still while player 2 held a key"
[ "$BOTTOM" -ge 500 ] || fail "player 2's tank did not move far"
kill "$GAME_PID"
xsession_wait_game_exit 50 || fail "murgolax did not end on SIGTERM"

start --classic-repeat
hold "--classic-repeat:"
[ "$TOP" -le 230 ] || fail "with --classic-repeat player 1's key went on repeating"
[ "$BOTTOM" -ge 500 ] || fail "with --classic-repeat player 2's tank did not move far"
echo "PASS"
