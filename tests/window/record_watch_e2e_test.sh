#!/usr/bin/env bash
# A match played in a real window with --record replays headless to the
# frame the window showed last, and --watch plays the recording back in the
# window to that same frame and ends on a key. A recording also goes to
# standard output (--record -), survives SIGKILL up to its last line, and is
# finished with its trailer when the X server goes away. A FIFO as the recording
# makes the game say it waits for a reader before any window opens, and a
# reader that leaves stops the recording with one line while the game goes
# on, to end with status 1 and a last line saying where it stopped, whether
# it left before the first line or after. A second window recording to the
# file the first writes is refused, and the first's recording kept.
#
#   record_watch_e2e_test.sh MURGOLAX MURGOLAX-REPLAY MURGOLAX-SCREEN-HASH
#
# Frames are compared by the hash the window's timing trace (MURGOLAX_TRACE)
# gives every frame it presents: the replay's final screen, hashed the same
# way, must be the window's last frame. Exits 0 when every step passed, 1 on
# a failure, 77 (skipped) when Xvfb or xdotool is not installed.
set -u
# shellcheck source=SCRIPTDIR/../../tools/xsession.sh
. "$(dirname "${BASH_SOURCE[0]}")/../../tools/xsession.sh" || exit 1

GAME=${1:?usage: record_watch_e2e_test.sh MURGOLAX MURGOLAX-REPLAY MURGOLAX-SCREEN-HASH}
REPLAY=${2:?}
HASH=${3:?}
xsession_test record-watch Xvfb xdotool
# The hash of the last frame the trace in $1 shows.
last_frame() { awk '$1 == "present" { hash = $4 } END { print hash }' "$1"; }

# --- A match played and recorded -----------------------------------------------
REC="$WORK/a match.rec"
step "murgolax --record"
xsession_game "$WORK/game.log" env MURGOLAX_TRACE="$WORK/play.trace" "$GAME" --record "$REC"
sleep 1.5
[ "$(head -c 22 "$REC")" = "murgolax-recording 1 m" ] || fail "no header in the recording"
step "into the battle: moves, shots, the quit prompt answered no"
press p
sleep 1.5
for keys in "period period period" "4 4 4 space" "comma 6 0" "space 0" "q" "n" "period 4 space 0"; do
  # shellcheck disable=SC2086  # one key name a word
  press $keys
  sleep 0.4
done
sleep 1.5  # the last frame shows the screen the game ends on
kill -TERM "$GAME_PID"
xsession_wait_game_exit 100 || fail "murgolax did not end on SIGTERM"
[ "$GAME_STATUS" -eq 0 ] || fail "murgolax exited with status $GAME_STATUS: $(cat "$WORK/game.log")"
trailer=$(tail -n 1 "$REC")
case $trailer in
  "end reads="*) ;;
  *) fail "no trailer at the end of the recording: $trailer" ;;
esac
reads=${trailer#end reads=}
reads=${reads%% *}
grep -Eq '@[0-9]+ p( |$)' "$REC" || fail "the p that started the battle is not in the recording"
shown=$(last_frame "$WORK/play.trace")
[ -n "$shown" ] || fail "the trace shows no frame"
echo "recorded $reads reads in $(wc -l <"$REC") lines; the last frame $shown"

# --- Replayed headless ------------------------------------------------------------
step "murgolax-replay --keys-file"
out=$("$REPLAY" --keys-file "$REC" --png "$WORK/final.png") || fail "murgolax-replay failed: $out"
[ "$out" = "screen=battle reads=$((reads + 1))" ] || fail "the replay ended as '$out'"
replayed=$("$HASH" "$WORK/final.png") || fail "no hash of the replay's final screen"
[ "$replayed" = "$shown" ] || fail "the replay ends on $replayed, the window showed $shown"
# As docs/recording-and-replay.md compares them: the replay's own hash of its last screen.
out=$("$REPLAY" --keys-file "$REC" --hash) || fail "murgolax-replay --hash failed: $out"
[ "$out" = "$(printf 'screen=battle reads=%d\nhash=%s' $((reads + 1)) "$shown")" ] ||
  fail "murgolax-replay --hash printed '$out', the window showed $shown"

# --- Watched in the window ----------------------------------------------------------
step "murgolax --watch at 4x"
xsession_game "$WORK/watch.log" env MURGOLAX_TRACE="$WORK/watch.trace" "$GAME" --watch "$REC"
press plus plus
end=$((SECONDS + 40))
until grep -q "^present .* $shown\$" "$WORK/watch.trace" 2>/dev/null; do
  kill -0 "$GAME_PID" 2>/dev/null || fail "the watch ended early: $(cat "$WORK/watch.log")"
  [ $SECONDS -lt $end ] || fail "the watch never showed the last frame $shown"
  sleep 0.3
done
sleep 2
kill -0 "$GAME_PID" 2>/dev/null || fail "the watch did not hold the last picture"
[ "$(last_frame "$WORK/watch.trace")" = "$shown" ] || fail "the watch moved on from the last frame"
for _ in 1 2 3 4 5; do
  press x
  xsession_wait_game_exit 10 && break
done
[ -z "$GAME_PID" ] || fail "the watch did not end on a key"
[ "$GAME_STATUS" -eq 0 ] || fail "the watch exited with status $GAME_STATUS: $(cat "$WORK/watch.log")"

step "Escape ends a watch at once"
xsession_game "$WORK/watch.log" "$GAME" --watch "$REC"
sleep 1
press Escape
xsession_wait_game_exit 50 || fail "the watch did not end on Escape"
[ "$GAME_STATUS" -eq 0 ] || fail "the watch exited with status $GAME_STATUS on Escape"

# --- A recording to standard output ------------------------------------------
step "murgolax --record - into a pipe"
"$GAME" --record - > >(cat >"$WORK/stdout.rec") 2>"$WORK/stdout.log" &
GAME_PID=$!
xsession_wait_window 300 alive || fail "no MURGOLAX window: $(cat "$WORK/stdout.log")"
xsession_focus_window
sleep 1.5
press p
sleep 1.5
press period space
sleep 0.5
kill -TERM "$GAME_PID"
xsession_wait_game_exit 100 || fail "murgolax --record - did not end on SIGTERM"
sleep 0.5  # cat writes what is left in the pipe
[ "$GAME_STATUS" -eq 0 ] || fail "murgolax --record - exited with $GAME_STATUS: $(cat "$WORK/stdout.log")"
[ "$(head -c 22 "$WORK/stdout.rec")" = "murgolax-recording 1 m" ] || fail "no header on standard output"
tail -n 1 "$WORK/stdout.rec" | grep -q '^end reads=' || fail "no trailer on standard output"
grep -Eq '@[0-9]+ \.( |$)' "$WORK/stdout.rec" || fail "the . is not in the recording"
"$REPLAY" --keys-file - <"$WORK/stdout.rec" >/dev/null || fail "the recording from standard output does not replay"

# --- A killed game keeps its recording up to its last fraction of a second --
step "murgolax --record killed with SIGKILL"
KILLED="$WORK/killed.rec"
xsession_game "$WORK/game.log" "$GAME" --record "$KILLED"
sleep 1.5
press p
sleep 1.5
press period period
sleep 0.5
kill -KILL "$GAME_PID"
xsession_wait_game_exit 50 || fail "murgolax did not die"
tail -n 1 "$KILLED" | grep -q '^end' && fail "a killed game wrote a trailer"
[ "$(grep -Ec '@[0-9]+ \.( |$)' "$KILLED")" -eq 2 ] || fail "the keys before the kill are lost: $(cat "$KILLED")"
out=$("$REPLAY" --keys-file "$KILLED") || fail "the killed game's recording does not replay: $out"
case $out in
  "screen=battle reads="*) ;;
  *) fail "the killed game's recording ends as '$out'" ;;
esac

# --- A FIFO: waited for with a message; its reader leaving stops only the recording --
step "murgolax --record FIFO, the reader coming late and leaving early"
FIFO="$WORK/recording.fifo"
mkfifo "$FIFO"
xsession_start_game "$WORK/fifo.log" "$GAME" --record "$FIFO"
wait_for_line "waiting for a reader" "$WORK/fifo.log" || true
grep -qx "murgolax: waiting for a reader on $FIFO" "$WORK/fifo.log" || fail "no wait message: $(cat "$WORK/fifo.log")"
xdotool search --name '^MURGOLAX$' >/dev/null 2>&1 && fail "a window opened before the FIFO had a reader"
head -c 40 "$FIFO" >"$WORK/fifo.head" &
xsession_wait_window 300 alive || fail "no MURGOLAX window once the FIFO was read: $(cat "$WORK/fifo.log")"
xsession_focus_window
sleep 1.5
press p
sleep 1
for _ in 1 2 3 4 5; do
  press period
  sleep 0.2
done
wait_for_line "stopped after read" "$WORK/fifo.log" || true
grep -Eq "^murgolax: the recording to $FIFO stopped after read [0-9]+, [0-9.]+ s in: Broken pipe; the game goes on unrecorded\$" "$WORK/fifo.log" ||
  fail "no line when the reader left: $(cat "$WORK/fifo.log")"
kill -0 "$GAME_PID" 2>/dev/null || fail "the game ended with its recording's reader: $(cat "$WORK/fifo.log")"
press period
sleep 0.5
kill -TERM "$GAME_PID"
xsession_wait_game_exit 100 || fail "murgolax did not end on SIGTERM"
[ "$GAME_STATUS" -eq 1 ] || fail "a lost recording ended with status $GAME_STATUS, not 1"
[ "$(tail -n 1 "$WORK/fifo.log" | grep -c "^murgolax: the recording to $FIFO stopped after read")" -eq 1 ] ||
  fail "the last line does not say where the recording stopped: $(cat "$WORK/fifo.log")"
[ "$(head -c 20 "$WORK/fifo.head")" = "murgolax-recording 1" ] || fail "the reader got no header"

# --- A reader gone before the first line: the same rule as one that leaves later --
step "murgolax --record - into a pipe whose reader has gone"
"$GAME" --record - 2>"$WORK/gone.log" > >(true) &
GAME_PID=$!
xsession_wait_window 300 alive || fail "the game did not go on without its reader: $(cat "$WORK/gone.log")"
kill -TERM "$GAME_PID"
xsession_wait_game_exit 100 || fail "murgolax did not end on SIGTERM"
[ "$GAME_STATUS" -eq 1 ] || fail "a lost recording ended with status $GAME_STATUS, not 1"
grep -Eq "^murgolax: the recording to /dev/stdout stopped after read [0-9]+, [0-9.]+ s in: Broken pipe\$" "$WORK/gone.log" ||
  fail "the last line does not say where the recording stopped: $(cat "$WORK/gone.log")"

# --- Two windows recording to one path: the second is refused, the first kept ------
step "a second murgolax --record to the file the first writes"
SHARED="$WORK/shared.rec"
xsession_start_game "$WORK/first.log" "$GAME" --record "$SHARED"
xsession_wait_window 300 alive || fail "no MURGOLAX window: $(cat "$WORK/first.log")"
for _ in $(seq 300); do
  [ -s "$SHARED" ] && break
  sleep 0.1
done
[ -s "$SHARED" ] || fail "the first window's recording is not in place"
FIRST_PID=$GAME_PID
status=0
timeout 20 "$GAME" --record "$SHARED" >"$WORK/second.log" 2>&1 || status=$?
[ "$status" -eq 2 ] || fail "the second recording ended with status $status: $(cat "$WORK/second.log")"
[ "$(cat "$WORK/second.log")" = "murgolax: $SHARED: another program is writing it (it holds the file's lock); it is left as it is" ] ||
  fail "the second window said: $(cat "$WORK/second.log")"
GAME_PID=$FIRST_PID
kill -TERM "$GAME_PID"
xsession_wait_game_exit 100 || fail "the first murgolax did not end on SIGTERM"
[ "$GAME_STATUS" -eq 0 ] || fail "the first window ended with status $GAME_STATUS: $(cat "$WORK/first.log")"
tail -n 1 "$SHARED" | grep -q '^end reads=' || fail "the first window's recording was lost"
"$REPLAY" --keys-file "$SHARED" >/dev/null || fail "the first window's recording does not replay"

# --- A recording that cannot be watched: refused before any window ------------------
step "murgolax --watch of a bad recording"
printf 'murgolax-recording 1 x\n@0 idle\n@5 ab\n' >"$WORK/bad.rec"
if "$GAME" --watch "$WORK/bad.rec" >"$WORK/bad.log" 2>&1; then fail "a bad recording was watched"; fi
grep -q "bad.rec: line 3, column 4: bad token \"ab\"" "$WORK/bad.log" || fail "$(cat "$WORK/bad.log")"

# --- The display connection breaks: the game ends with status 1 and one line,
# and the recording is finished with its trailer. Last, as it ends the X server.
step "the X server goes away during a recorded match"
LOST="$WORK/lost.rec"
xsession_game "$WORK/lost.log" "$GAME" --record "$LOST"
sleep 1.5
press p
sleep 1.5
press period space
sleep 0.3
kill -KILL "$XVFB_PID"
XVFB_PID=""
xsession_wait_game_exit 100 || fail "murgolax did not end when its display went away"
[ "$GAME_STATUS" -eq 1 ] || fail "a broken display connection ended the game with $GAME_STATUS"
[ "$(cat "$WORK/lost.log")" = "murgolax: the connection to the display broke" ] ||
  fail "the game said: $(cat "$WORK/lost.log")"
tail -n 1 "$LOST" | grep -q '^end reads=' || fail "no trailer after the display went away"
"$REPLAY" --keys-file "$LOST" >/dev/null || fail "the recording does not replay"

echo "PASS"
