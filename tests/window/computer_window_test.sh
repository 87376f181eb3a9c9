#!/usr/bin/env bash
# One player against the computer in a real window: `murgolax
# --computer=hard` under a virtual X server. The test, the human, starts a match and
# walks to and fro without firing; the computer's tank must move and fire on
# its own (its keys are in the recording) and win a round; then the human
# quits the match and the game through the closing screen, with status 0.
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
for _ in $(seq 100); do
  WIN=$(xdotool search --name '^MURGOLAX: you against the computer \(hard\)$' 2>/dev/null | head -n1)
  [ -n "$WIN" ] && break
  kill -0 "$GAME_PID" 2>/dev/null || fail "murgolax exited early: $(cat "$WORK/game.log")"
  sleep 0.1
done
[ -n "$WIN" ] || fail "no window titled 'MURGOLAX: you against the computer (hard)'"
xsession_focus_window

xsession_picture

# The brightest point of the screen's columns 30 to 55 of text row 23: the
# status line shows blanks there in a battle, a round result shows its text.
row_text() {
  import -window "$WIN" "$WORK/shot.png" 2>/dev/null || return 1
  local x0 x1 y0 y1
  x0=$(window_x 232)
  x1=$(window_x 440)
  y0=$(window_y 308)
  y1=$(window_y 321)
  convert "$WORK/shot.png" -crop "$((x1 - x0))x$((y1 - y0))+${x0}+${y0}" +repage \
    -colorspace gray -format "%[fx:maxima>0.5]" info: 2>/dev/null
}

step "the human starts a match (p)"
sleep 1
press p
sleep 2

# The human walks five steps left, stands a while, walks back and stands
# again, never firing: out of the cover a barrier may give, and standing
# where the computer can find it.
step "the human walks and stands; the computer must win the round"
end=$((SECONDS + 90))
won=""
while [ -z "$won" ] && [ $SECONDS -lt $end ]; do
  kill -0 "$GAME_PID" 2>/dev/null || fail "murgolax exited during the battle: $(cat "$WORK/game.log")"
  for walk in comma period; do
    for _ in 1 2 3 4 5; do
      press "$walk"
      sleep 0.1
    done
    for _ in 1 2 3 4; do
      sleep 0.5
      if [ "$(row_text)" = "1" ]; then
        won=yes
        break 2
      fi
    done
  done
done
[ -n "$won" ] || fail "no round result within 90 s"

step "continue (c), quit the battle (q, y), the final result, no (n), the closing screen"
for key in c q y x n x; do
  press "$key"
  sleep 0.7
done
xsession_wait_game_exit 100 || fail "murgolax did not exit"
[ "$GAME_STATUS" = "0" ] || fail "exit status $GAME_STATUS: $(cat "$WORK/game.log")"

step "the computer's keys are in the recording"
grep -Eq '(^| )[46]( |$)' "$WORK/match.keys" || fail "the computer never moved"
grep -Eq '(^| )0( |$)' "$WORK/match.keys" || fail "the computer never fired"
grep -q '^end reads=' "$WORK/match.keys" || fail "the recording has no trailer"
echo "PASS"
