#!/usr/bin/env bash
# Two windows under one X server, one `--host` and one `--join` on loopback:
# both players type into their own window, and both windows end on the same
# picture, that of the host's recorded reads.
#
#   online_window_test.sh PATH/TO/murgolax PATH/TO/murgolax-replay [MODE [PATH/TO/murgolax-udp-relay]]
#
# With "resumed" the guest joins through the relay, which is frozen for 3 s:
# both windows hold the game and say so, and once the line is back play goes
# on where it was, both windows showing the same picture again. With
# "spectated" a spectator joins: the players' title bars count it and its
# window shows the same picture. With "lost" the guest is killed instead: the host holds the game with a
# notice that counts down, and SIGTERM then ends it within a second. With
# "closed" the guest's window is closed mid-match: it ends within a second,
# and the host hears that it left. With "bycode" the two meet through a
# murgolax-lobby on loopback (the fourth argument): the host prints a room's
# code, the guest joins by it and reaches the host's ENet straight, as the
# host offered, and both title bars say "ENet" and show the same check value;
# two spectators come, one by the code and one by the host's address, and
# each window shows the host's picture; then the match ends as without a
# lobby, and the spectators' windows close with the host's program, status
# 0. "bylink" is the same with the guest and the first spectator opening the
# host's links without their direct key (as a link that went through a page
# would be): only WebRTC may take them, and the title bars say "direct".
#
# Exits 0 when it passed, 1 on a failure, 77 (skipped) without Xvfb,
# xdotool or ImageMagick.
set -u
# shellcheck source=SCRIPTDIR/../../tools/xsession.sh
. "$(dirname "${BASH_SOURCE[0]}")/../../tools/xsession.sh" || exit 1
# shellcheck source=SCRIPTDIR/online_window_lib.sh
. "$(dirname "${BASH_SOURCE[0]}")/online_window_lib.sh" || exit 1

GAME=${1:?usage: online_window_test.sh PATH/TO/murgolax PATH/TO/murgolax-replay}
REPLAY=${2:?}
MODE=${3:-quit}
xsession_test online Xvfb xdotool import compare
HOST_PID="" GUEST_PID=""
cleanup_peers() {
  # shellcheck disable=SC2086
  xsession_end $HOST_PID $GUEST_PID ${SPECTATOR_PID:-} ${SPECTATOR2_PID:-} ${RELAY_PID:-} ${LOBBY_PID:-}
  xsession_cleanup
}
trap cleanup_peers EXIT
# shellcheck disable=SC2034  # read by fail
FAIL_LOGS="*.log"


BYCODE=""
case "$MODE" in bycode | bylink) BYCODE=1 ;; esac
if [ -n "$BYCODE" ]; then
  "${4:?the $MODE mode needs the lobby}" --port=0 --bind=127.0.0.1 >"$WORK/lobby.log" 2>&1 &
  LOBBY_PID=$!
  wait_for_line 'serving on port' "$WORK/lobby.log" || fail "the lobby did not start"
  LOBBY=http://127.0.0.1:$(sed -n 's/.*serving on port \([0-9]*\).*/\1/p' "$WORK/lobby.log")/
  PORT=$(free_udp_port) || fail "no free UDP port"
  "$GAME" --host="$PORT" --bind 127.0.0.1 --no-port-mapping --lobby="$LOBBY" --window 640x480 \
    --record "$WORK/host.keys" >"$WORK/host.log" 2>&1 &
  HOST_PID=$!
  HOST_WIN=$(new_window) || fail "no host window"
  wait_for_line '^murgolax: room ' "$WORK/host.log" || true
  CODE=$(sed -n 's/^murgolax: room \([^ ]*\) .*/\1/p' "$WORK/host.log")
  [ -n "$CODE" ] || fail "the host printed no room code"
  grep -q '█' "$WORK/host.log" || fail "the host printed no QR code"
  # The window shows the line to type whole, on a row of its own (the fifth
  # argument reads the window's text).
  joinline="murgolax --join=$CODE --lobby=$LOBBY"
  for _ in $(seq 100); do
    shot "$HOST_WIN" room
    "${5:?the $MODE mode reads the window}" "$WORK/room.png" >"$WORK/room.txt"
    grep -qxF "$joinline" "$WORK/room.txt" && break
    sleep 0.2
  done
  grep -qxF "$joinline" "$WORK/room.txt" || fail "no row of the host's window is '$joinline'"
  JOIN=$CODE
  if [ "$MODE" = bylink ]; then
    LINK=$(grep "^http.*#join=$CODE&key=" "$WORK/host.log" | head -n 1)
    case "$LINK" in *'&direct='*) ;; *) fail "the host's link carries no direct key: $LINK" ;; esac
    JOIN=${LINK%%&direct=*}
  fi
  "$GAME" --join="$JOIN" --lobby="$LOBBY" --window 640x480 >"$WORK/guest.log" 2>&1 &
  GUEST_PID=$!
  GUEST_WIN=$(new_window "$HOST_WIN") || fail "no guest window"
fi

# A free port: the host refuses one in use with status 2.
for _ in 1 2 3 4 5; do
  [ -n "$BYCODE" ] && break
  PORT=$(free_udp_port) || fail "no free UDP port"
  "$GAME" --host="$PORT" --bind 127.0.0.1 --window 640x480 --record "$WORK/host.keys" \
    >"$WORK/host.log" 2>&1 &
  HOST_PID=$!
  HOST_WIN=$(new_window) || fail "no host window"
  sleep 0.3
  kill -0 "$HOST_PID" 2>/dev/null && break
  HOST_PID=""
done
[ -n "$HOST_PID" ] || fail "the host did not start"
JOIN_PORT=${PORT:-}
if [ "$MODE" = resumed ]; then
  "${4:?the resumed mode needs the relay}" relay --to "$PORT" >"$WORK/relay.out" &
  RELAY_PID=$!
  JOIN_PORT=$(port_of "$WORK/relay.out") || fail "the relay did not start"
fi
if [ -z "$BYCODE" ]; then
  "$GAME" --join "127.0.0.1:$JOIN_PORT" --window 640x480 >"$WORK/guest.log" 2>&1 &
  GUEST_PID=$!
  GUEST_WIN=$(new_window "$HOST_WIN") || fail "no guest window"
fi
# Side by side: a screenshot of a covered window shows nothing of it.
xdotool windowmove --sync "$HOST_WIN" 0 0 2>/dev/null || xdotool windowmove "$HOST_WIN" 0 0
xdotool windowmove --sync "$GUEST_WIN" 800 0 2>/dev/null || xdotool windowmove "$GUEST_WIN" 800 0
sleep 1

# The host starts a match; each player moves and fires with its own keys
# (the guest with player 1's keys, which drive its bottom tank).
type_into "$HOST_WIN" p
sleep 0.5
type_into "$HOST_WIN" period period space
type_into "$GUEST_WIN" comma comma comma space
type_into "$HOST_WIN" comma space
sleep 1.5
shot "$HOST_WIN" host
shot "$GUEST_WIN" guest
diff=$(compare -metric AE "$WORK/host.png" "$WORK/guest.png" null: 2>&1) || true
[ "$diff" = "0" ] || fail "the two windows differ in $diff pixels"


if [ "$MODE" = lost ]; then
  # The guest's line goes dead: after 2 s of silence the host's window says
  # so over the held game; closing the window then ends the host at once.
  kill -9 "$GUEST_PID"
  wait "$GUEST_PID" 2>/dev/null
  GUEST_PID=""
  sleep 3
  shot "$HOST_WIN" notice
  diff=$(compare -metric AE "$WORK/host.png" "$WORK/notice.png" null: 2>&1) || true
  [ "$diff" != "0" ] || fail "the host's window does not show that the link is lost"
  sleep 1.2
  shot "$HOST_WIN" later
  diff=$(compare -metric AE "$WORK/notice.png" "$WORK/later.png" null: 2>&1) || true
  [ "$diff" != "0" ] || fail "the seconds left do not count down"
  kill -TERM "$HOST_PID"
  ms=$(ms_until_gone "$HOST_PID")
  kill -0 "$HOST_PID" 2>/dev/null && fail "SIGTERM did not end the waiting host"
  wait "$HOST_PID"
  status=$?
  HOST_PID=""
  [ "$status" -eq 0 ] || fail "the host ended with status $status"
  [ "$ms" -le 1000 ] || fail "the host took $ms ms to end after SIGTERM"
  echo "PASS: the host showed the lost link, counted down and ended $ms ms after SIGTERM"
  exit 0
fi

if [ "$MODE" = resumed ]; then
  # Nothing passes for 3 s: after 2 s of silence each window says so over
  # the held game.
  kill -STOP "$RELAY_PID"
  sleep 3
  shot "$HOST_WIN" host-lost
  shot "$GUEST_WIN" guest-lost
  kill -CONT "$RELAY_PID"
  for side in host guest; do
    diff=$(compare -metric AE "$WORK/$side.png" "$WORK/$side-lost.png" null: 2>&1) || true
    [ "$diff" != "0" ] || fail "the $side's window does not show that the link is lost"
  done
  # The guest comes back: the notices go, and the game is where it was.
  for _ in $(seq 20); do
    sleep 0.5
    shot "$HOST_WIN" host-back
    shot "$GUEST_WIN" guest-back
    diff=$(compare -metric AE "$WORK/host.png" "$WORK/host-back.png" null: 2>&1) || true
    [ "$diff" = "0" ] || continue
    diff=$(compare -metric AE "$WORK/guest.png" "$WORK/guest-back.png" null: 2>&1) || true
    [ "$diff" = "0" ] && break
  done
  [ "$diff" = "0" ] || fail "the game did not come back as it was ($diff pixels differ)"
  type_into "$GUEST_WIN" period space
  type_into "$HOST_WIN" period
  sleep 1.5
  shot "$HOST_WIN" host
  shot "$GUEST_WIN" guest
  diff=$(compare -metric AE "$WORK/host.png" "$WORK/guest.png" null: 2>&1) || true
  [ "$diff" = "0" ] || fail "after the resume the two windows differ in $diff pixels"
  echo "PASS: both windows held the game through 3 s of silence and played on alike"
  exit 0
fi

if [ "$MODE" = spectated ]; then
  # A spectator comes in mid-match: both players' title bars count it, and
  # its window shows the same picture.
  "$GAME" --spectate "127.0.0.1:$PORT" --window 640x480 >"$WORK/spectator.log" 2>&1 &
  SPECTATOR_PID=$!
  # (The spectator's own window may come to be titled so too.)
  counted() { xdotool search --name '^MURGOLAX - 1 spectator$' 2>/dev/null | grep -cxF -e "$HOST_WIN" -e "$GUEST_WIN"; }
  for _ in $(seq 300); do
    [ "$(counted)" = 2 ] && break
    sleep 0.1
  done
  [ "$(counted)" = 2 ] || fail "the players' title bars do not count the spectator"
  SPECTATOR_WIN=""
  for _ in $(seq 300); do
    SPECTATOR_WIN=$(xdotool search --name '^MURGOLAX' 2>/dev/null | grep -vxF -e "$HOST_WIN" -e "$GUEST_WIN" | head -n1)
    [ -n "$SPECTATOR_WIN" ] && break
    sleep 0.1
  done
  [ -n "$SPECTATOR_WIN" ] || fail "no spectator window"
  xdotool windowmove --sync "$SPECTATOR_WIN" 0 500 2>/dev/null || xdotool windowmove "$SPECTATOR_WIN" 0 500
  # The spectator catches up from the first read on: give it a few tries.
  diff=""
  for _ in $(seq 10); do
    sleep 0.5
    shot "$HOST_WIN" host
    shot "$SPECTATOR_WIN" spectator
    diff=$(compare -metric AE "$WORK/host.png" "$WORK/spectator.png" null: 2>&1) || true
    [ "$diff" = "0" ] && break
  done
  [ "$diff" = "0" ] || fail "the spectator's window differs from the host's in $diff pixels"
  # Each window closed while the X server is still there.
  kill "$SPECTATOR_PID" "$HOST_PID" "$GUEST_PID" 2>/dev/null
  for pid in "$SPECTATOR_PID" "$HOST_PID" "$GUEST_PID"; do ms_until_gone "$pid" >/dev/null; done
  HOST_PID="" GUEST_PID=""
  echo "PASS: both title bars counted the spectator, whose window showed the host's picture"
  exit 0
fi

if [ "$MODE" = closed ]; then
  # The guest's window is closed mid-match: the guest says goodbye and is
  # gone within a second; the host tells of it.
  kill -TERM "$GUEST_PID"
  ms=$(ms_until_gone "$GUEST_PID")
  kill -0 "$GUEST_PID" 2>/dev/null && fail "the guest still runs 3 s after SIGTERM"
  GUEST_PID=""
  [ "$ms" -le 1000 ] || fail "the guest took $ms ms to end after SIGTERM"
  wait_for_line 'murgolax: .*left' "$WORK/host.log" 3 || fail "the host did not hear that the guest left"
  echo "PASS: the guest ended $ms ms after SIGTERM; the host: $(grep 'murgolax: ' "$WORK/host.log")"
  exit 0
fi

if [ -n "$BYCODE" ]; then
  # The title bars: "MURGOLAX - ENet, N ms, check XXX XXX" (or "direct"
  # for WebRTC), the same check on both sides.
  path=ENet
  [ "$MODE" = bylink ] && path=direct
  title() { xdotool getwindowname "$1" 2>/dev/null; }
  for _ in $(seq 300); do
    title "$HOST_WIN" | grep -q ' ms, check' && title "$GUEST_WIN" | grep -q ' ms, check' && break
    sleep 0.1
  done
  check_of() { title "$1" | sed -n 's/.*check \([^,]*\).*/\1/p'; }
  [ -n "$(check_of "$HOST_WIN")" ] || fail "the host's title shows no check value: $(title "$HOST_WIN")"
  [ "$(check_of "$HOST_WIN")" = "$(check_of "$GUEST_WIN")" ] ||
    fail "the check values differ: '$(title "$HOST_WIN")' and '$(title "$GUEST_WIN")'"
  title "$GUEST_WIN" | grep -q "^MURGOLAX - $path, [0-9]* ms, check" ||
    fail "the guest's title is '$(title "$GUEST_WIN")', not by $path"
  title "$HOST_WIN" | grep -q "^MURGOLAX - $path, [0-9]* ms, check" ||
    fail "the host's title is '$(title "$HOST_WIN")', not by $path"
  # Two spectators: one by the room's code or link (in "bylink" over
  # WebRTC), one by the host's address (its UDP port).
  SPECTATE=$CODE
  if [ "$MODE" = bylink ]; then
    SPECTATE=$(sed -n "s/.*(a spectator: \(http[^)]*#spectate=$CODE&key=[^)]*\)).*/\1/p" "$WORK/host.log")
    [ -n "$SPECTATE" ] || fail "the host printed no link for spectators"
    SPECTATE=${SPECTATE%%&direct=*}
  fi
  "$GAME" --spectate="$SPECTATE" --lobby="$LOBBY" --window 640x480 >"$WORK/spectator.log" 2>&1 &
  SPECTATOR_PID=$!
  CODE_WIN=$(new_window "$HOST_WIN" "$GUEST_WIN") || fail "no window for the spectator by code"
  "$GAME" --spectate "127.0.0.1:$PORT" --window 640x480 >"$WORK/spectator2.log" 2>&1 &
  SPECTATOR2_PID=$!
  ADDRESS_WIN=$(new_window "$HOST_WIN" "$GUEST_WIN" "$CODE_WIN") ||
    fail "no window for the spectator by address"
  xdotool windowmove "$CODE_WIN" 0 500
  xdotool windowmove "$ADDRESS_WIN" 800 500
  for way in code address; do
    win=$CODE_WIN
    [ "$way" = address ] && win=$ADDRESS_WIN
    diff=""
    for _ in $(seq 100); do
      shot "$HOST_WIN" host
      shot "$win" spectator
      diff=$(differ host spectator)
      [ "$diff" = 0 ] && break
      sleep 0.2
    done
    [ "$diff" = 0 ] || fail "the window of the spectator by $way differs from the host's in $diff pixels"
  done
  title "$CODE_WIN" | grep -q "^MURGOLAX - $path, " ||
    fail "the spectator's title is '$(title "$CODE_WIN")', not by $path"
fi

# The guest quits the battle, passes the final result and declines another
# match, and leaves the closing screen: both programs end.
type_into "$GUEST_WIN" q y space n
sleep 1
type_into "$GUEST_WIN" x
for _ in $(seq 300); do
  kill -0 "$HOST_PID" 2>/dev/null || kill -0 "$GUEST_PID" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$HOST_PID" 2>/dev/null && fail "the host did not end"
kill -0 "$GUEST_PID" 2>/dev/null && fail "the guest did not end"
wait "$HOST_PID"; host_status=$?; HOST_PID=""
wait "$GUEST_PID"; guest_status=$?; GUEST_PID=""
[ "$host_status" -eq 0 ] && [ "$guest_status" -eq 0 ] ||
  fail "exit statuses: host $host_status, guest $guest_status"
if [ -n "$BYCODE" ]; then
  for pid in "$SPECTATOR_PID" "$SPECTATOR2_PID"; do
    for _ in $(seq 300); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    kill -0 "$pid" 2>/dev/null && fail "a spectator's window stayed 30 s after the host's program ended"
    wait "$pid"
    status=$?
    [ "$status" -eq 0 ] || fail "a spectator ended with status $status: $(cat "$WORK"/spectator*.log)"
  done
  SPECTATOR_PID="" SPECTATOR2_PID=""
fi
grep -qw 4 "$WORK/host.keys" || fail "the guest's ',' did not reach the host as player 2's 4"
"$REPLAY" --keys-file "$WORK/host.keys" >"$WORK/replay.out" || fail "the recording does not replay"
grep -q 'screen=closing-screen' "$WORK/replay.out" || fail "the replay ends elsewhere: $(cat "$WORK/replay.out")"
echo "PASS: both windows showed the same battle; the host's recording replays to the closing screen"
