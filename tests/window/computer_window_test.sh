#!/usr/bin/env bash
# One player against the computer in a real window, the player not typing:
# `murgolax --computer=hard` under a virtual X server. The test starts a
# match and types nothing more; on the first field the player's tank stands
# under a barrier, where nothing can reach it, and the computer's tank must
# still move on its own, drawing it out. Then the test quits the match and
# the game through the closing screen, with status 0, and the computer's
# moves are in the recording.
#
#   computer_window_test.sh PATH/TO/murgolax
#
# Exits 0 when every step passed, 1 on a failure, 77 (skipped) when Xvfb,
# xdotool or ImageMagick's import/convert are not installed.
set -u
# shellcheck source=SCRIPTDIR/../../tools/xsession.sh
. "$(dirname "${BASH_SOURCE[0]}")/../../tools/xsession.sh" || exit 1

GAME=${1:?usage: computer_window_test.sh PATH/TO/murgolax}
xsession_test computer Xvfb xdotool import convert

step "starting murgolax --computer=hard"
xsession_start_game "$WORK/game.log" "$GAME" --computer=hard --seed 5 --record "$WORK/match.keys"
# The window's title says who plays whom.
WIN=""
for _ in $(seq 300); do
  WIN=$(xdotool search --name '^MURGOLAX: you against the computer \(hard\)$' 2>/dev/null | head -n1)
  [ -n "$WIN" ] && break
  kill -0 "$GAME_PID" 2>/dev/null || fail "murgolax exited early: $(cat "$WORK/game.log")"
  sleep 0.1
done
[ -n "$WIN" ] || fail "no window titled 'MURGOLAX: you against the computer (hard)'"
xsession_focus_window

xsession_picture

shoot() { import -window "$WIN" "$WORK/shot.png" 2>/dev/null; }
# The colour of the screen's pixel (X, Y) in the last shot, as RRGGBB.
colour_at() {
  convert "$WORK/shot.png" -crop "1x1+$(window_x "$1")+$(window_y "$2")" +repage \
    -format "%[hex:p{0,0}]" info: 2>/dev/null | cut -c1-6
}
# A hash of the last shot's pixels.
shot_hash() { convert "$WORK/shot.png" -format "%#" info: 2>/dev/null; }

# The battlefield shows: the white line under the field.
battle_shows() { [ "$(colour_at 320 300)" = "FFFFFF" ]; }
# The bottom tank, put at 300 when the field began, has left it: one of
# its outermost columns on its row shows the brown field.
bottom_tank_moved() { [ "$(colour_at 301 264)" = "AA5500" ] || [ "$(colour_at 339 264)" = "AA5500" ]; }

step "the human starts a match (p)"
# The title menu takes a key at the end of each animation cycle.
started=""
for _ in 1 2 3 4 5; do
  press p
  if xsession_until 5 battle_shows; then
    started=yes
    break
  fi
done
[ -n "$started" ] || fail "no battle after p"

step "nobody types; the computer's tank must move on its own"
xsession_until 30 bottom_tank_moved || fail "the computer's tank did not move within 30 s"

step "quit the battle (q, y), the final result, no (n), the closing screen"
# Each key once the screen has answered the one before; the last one ends
# the program.
before=""
changed() { [ "$(shot_hash)" != "$before" ]; }
for key in q y x n; do
  shoot || fail "no screenshot"
  before=$(shot_hash)
  press "$key"
  xsession_until 10 changed || fail "the screen did not answer $key"
done
press x
xsession_wait_game_exit 100 || fail "murgolax did not exit"
[ "$GAME_STATUS" = "0" ] || fail "exit status $GAME_STATUS: $(cat "$WORK/game.log")"

step "the computer's keys are in the recording"
grep -Eq '(^| )[46]( |$)' "$WORK/match.keys" || fail "the computer never moved"
grep -q '^end reads=' "$WORK/match.keys" || fail "the recording has no trailer"
echo "PASS"
