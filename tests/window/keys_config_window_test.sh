#!/usr/bin/env bash
# The players' own keys in a real window under a virtual X server: a keys
# file in $XDG_CONFIG_HOME/murgolax/ rebinds them, real key events (XTest,
# through xdotool) of the rebound keys move and fire the tanks as the keys
# they stand for (a held one repeating for its player), a recording made
# with them holds the game's own keys and replays headless to the frame the
# window showed last; --keys-config names another file, and a bad file is
# refused in one line naming its line, with status 2, before any window.
#
#   keys_config_window_test.sh MURGOLAX MURGOLAX-REPLAY MURGOLAX-SCREEN-HASH
#
# Exits 0 when every step passed, 1 on a failure, 77 (skipped) when Xvfb or
# xdotool is not installed.
set -u
# shellcheck source=SCRIPTDIR/../../tools/xsession.sh
. "$(dirname "${BASH_SOURCE[0]}")/../../tools/xsession.sh" || exit 1

GAME=${1:?usage: keys_config_window_test.sh MURGOLAX MURGOLAX-REPLAY MURGOLAX-SCREEN-HASH}
REPLAY=${2:?}
HASH=${3:?}
xsession_test keys-config Xvfb xdotool
TRACE="$WORK/play.trace"

# keys_seen CODE: how many keystrokes of character code CODE the window
# handed to the game.
keys_seen() { awk -v c="$1" '$1 == "key" && $3 == c { n++ } END { print n + 0 }' "$TRACE" 2>/dev/null; }
# wait_keys CODE COUNT: waits (at most 10 s) until COUNT keystrokes of CODE came.
wait_keys() {
  local end=$((SECONDS + 10))
  until [ "$(keys_seen "$1")" -ge "$2" ]; do
    [ $SECONDS -lt $end ] || fail "$2 keystrokes of code $1 never reached the game (saw $(keys_seen "$1"))"
    kill -0 "$GAME_PID" 2>/dev/null || fail "murgolax ended early: $(cat "$WORK/game.log")"
    sleep 0.05
  done
}

step "a bad keys file is refused before any window opens"
printf 'set = letters\nplayer1.left = p\n' >"$WORK/bad.conf"
out=$("$GAME" --keys-config "$WORK/bad.conf" 2>&1)
status=$?
[ $status -eq 2 ] || fail "status $status for a bad keys file: $out"
[ "$out" = "murgolax: $WORK/bad.conf: line 2: p is a menu key" ] || fail "it said: $out"
out=$("$GAME" --keys-config "$WORK/none.conf" 2>&1)
[ $? -eq 2 ] && [ "$out" = "murgolax: $WORK/none.conf: No such file or directory" ] ||
  fail "a missing --keys-config file: $out"

step "rebound keys from \$XDG_CONFIG_HOME/murgolax/keys.conf, recorded"
mkdir -p "$WORK/config/murgolax"
printf '# two players, no keypad\nset = letters\nplayer1.left = j\nplayer1.fire = enter\n' \
  >"$WORK/config/murgolax/keys.conf"
REC="$WORK/rebound.rec"
xsession_game "$WORK/game.log" env XDG_CONFIG_HOME="$WORK/config" MURGOLAX_TRACE="$TRACE" \
  "$GAME" --record "$REC"
until grep -q '^present' "$TRACE" 2>/dev/null; do sleep 0.05; done
press p
wait_keys 112 1
# j held: player 1's left, repeated by the game for player 1 (ten moves
# take the top tank from 200 to 100).
xdotool keydown j
wait_keys 44 10
xdotool keyup j
commas=$(keys_seen 44)
# Player 2's letters and player 1's rebound fire.
press a
wait_keys 52 1
press d
wait_keys 54 1
press Return
wait_keys 32 1
press s
wait_keys 48 1
[ "$(keys_seen 106)" -eq 0 ] || fail "the j itself reached the game"
[ "$(keys_seen 97)$(keys_seen 13)" = "00" ] || fail "a or Enter reached the game as themselves"
# The screen the game ends on: a frame after the last key (the beam gone).
end=$((SECONDS + 10))
until [ "$(awk '$1 == "key" { k = NR } $1 == "present" { p = NR } END { print (p > k) }' "$TRACE")" = 1 ]; do
  [ $SECONDS -lt $end ] || fail "no frame after the last key"
  sleep 0.05
done
sleep 0.5
kill -TERM "$GAME_PID"
xsession_wait_game_exit 100 || fail "murgolax did not end on SIGTERM"
[ "$GAME_STATUS" -eq 0 ] || fail "murgolax exited with status $GAME_STATUS: $(cat "$WORK/game.log")"
shown=$(awk '$1 == "present" { hash = $4 } END { print hash }' "$TRACE")

step "the recording holds the game's own keys and replays to the window's last frame"
keys=$(grep -v '^murgolax-recording\|^end ' "$REC" | tr ' ' '\n' | grep -v '^@\|^idle\|^$' | tr '\n' ' ')
want="p $(printf ', %.0s' $(seq "$commas"))4 6 space 0 "
[ "$keys" = "$want" ] || fail "the recording's keys are '$keys', not '$want'"
out=$("$REPLAY" --keys-file "$REC" --png "$WORK/final.png") || fail "murgolax-replay failed: $out"
replayed=$("$HASH" "$WORK/final.png") || fail "no hash of the replay's final screen"
[ "$replayed" = "$shown" ] || fail "the replay ends on $replayed, the window showed $shown"
echo "top tank moved $commas times by j; the replay ends on the window's frame $shown"
echo "PASS"
