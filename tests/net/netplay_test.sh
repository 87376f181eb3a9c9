#!/usr/bin/env bash
# Online play between two headless programs on 127.0.0.1.
#   netplay_test.sh CASE PEER RELAY REPLAY
# CASE: match, faults, pause, kill_guest, kill_host, garbage, out_of_step, refused.
set -euo pipefail
CASE=$1 PEER=$2 RELAY=$3
WORK=$(mktemp -d)
cleanup() {
  local pids
  pids=$(jobs -p)
  [ -n "$pids" ] && kill $pids 2>/dev/null || true
  rm -rf "$WORK"
  return 0
}
trap cleanup EXIT
source "$(dirname "$0")/netplay_lib.sh"
printf '%s\n' "$HOST_KEYS" >"$WORK/host.keys"
printf '%s\n' "$GUEST_KEYS" >"$WORK/guest.keys"
printf '%s\n' "$SHORT_HOST_KEYS" >"$WORK/short.keys"

fail() {
  echo "FAIL: $*" >&2
  for f in "$WORK"/*.out "$WORK"/*.err; do [ -f "$f" ] && { echo "== $f"; tail -n "${FAIL_LINES:-3}" "$f"; }; done
  exit 1
}

# A whole match; with a relay between them when `via` is given. Both end on
# the closing screen, with the same picture as one machine replaying the
# host's reads.
play_match() {
  local via=$1 pace=$2 keys=${3:-host.keys} guest_options=${4:-} host_options=${5:-}
  # shellcheck disable=SC2086  # options, word by word
  start_host "$WORK/host.out" --keys-file "$WORK/$keys" --pace-us "$pace" $host_options \
    --png "$WORK/host.png" --sequence "$WORK/host.seq"
  local port=$HOST_PORT
  if [ -n "$via" ]; then
    start_relay $via
    port=$RELAY_PORT
  fi
  local guest=0 host=0
  # shellcheck disable=SC2086  # options, word by word
  timeout 60 "$PEER" --join "127.0.0.1:$port" --keys-file "$WORK/guest.keys" $guest_options \
    --png "$WORK/guest.png" >"$WORK/guest.out" 2>"$WORK/guest.err" || guest=$?
  wait "$HOST_PID" || host=$?
  [ "$host" -eq 0 ] || fail "host exit $host"
  [ "$guest" -eq 0 ] || fail "guest exit $guest"
  grep -q 'ended=1' "$WORK/host.out" || fail "the host's program did not end"
  grep -q 'ended=1' "$WORK/guest.out" || fail "the guest's program did not end"
  [ "$(grep -o 'screen-reads=[0-9]*' "$WORK/host.out")" = \
    "$(grep -o 'screen-reads=[0-9]*' "$WORK/guest.out")" ] || fail "the two made different reads"
  cmp -s "$WORK/host.png" "$WORK/guest.png" || fail "the final screens differ"
  "$PEER" --replay "$WORK/host.seq" --png "$WORK/replay.png" >"$WORK/replay.out"
  grep -q 'screen=closing-screen ended=1' "$WORK/replay.out" || fail "the replay did not end the match"
  cmp -s "$WORK/host.png" "$WORK/replay.png" || fail "the replay of the host's reads differs"
  echo "$(wc -l <"$WORK/host.seq") reads ended alike on both sides${via:+ through: $via}"
}

# Kills one side mid-battle; the other holds the game for the other's return
# (1 s here) after 2 s of silence, then must report it and exit 3.
kill_one() {
  local victim=$1
  start_host "$WORK/host.out" --keys-file "$WORK/host.keys" --pace-us 3000 --resume-ms 1000
  "$PEER" --join "127.0.0.1:$HOST_PORT" --keys-file "$WORK/guest.keys" --resume-ms 1000 \
    >"$WORK/guest.out" 2>"$WORK/guest.err" &
  local guest_pid=$! survivor
  sleep 2
  if [ "$victim" = guest ]; then
    kill -9 "$guest_pid"
    survivor=$HOST_PID
  else
    kill -9 "$HOST_PID"
    survivor=$guest_pid
  fi
  local start status=0
  start=$(date +%s%N)
  wait "$survivor" || status=$?
  local ms=$((($(date +%s%N) - start) / 1000000))
  [ "$status" -eq 3 ] || fail "the other side exited with $status, not 3 (peer left)"
  [ "$ms" -ge 2900 ] || fail "the other side gave up after $ms ms, before the time to come back"
  [ "$ms" -le 4500 ] || fail "the other side took $ms ms to notice"
  echo "killed the $victim: the other side reported it after $ms ms"
}

case "$CASE" in
  match) play_match "" 50 ;;
  # The guest's keys come late here and change the match: both sides play
  # their sweeps over and over (a tank that stood still behind a barrier
  # could never be hit) until the match is decided and the program left.
  faults) play_match "--delay-min 0 --delay-max 200 --drop 20 --dup 10 --seed 9" 30 short.keys \
    "--repeat 1" "--repeat 1" ;;
  pause)
    # The guest's pause key pauses the host's program (and so both) until
    # the guest's next key 300 ms later; the match goes on alike.
    play_match "" 50 host.keys "--pause-at 3000"
    paused=$(sed -n 's/^paused=//p' "$WORK/host.out")
    [ "${paused:-0}" -gt 10 ] || fail "the host did not pause (${paused:-0} polls while paused)"
    echo "the host polled $paused times while the guest's pause held it"
    ;;
  kill_guest) kill_one guest ;;
  kill_host) kill_one host ;;
  garbage)
    # Junk at the host's port before and during a match: ignored.
    start_host "$WORK/host.out" --keys-file "$WORK/host.keys" --pace-us 50 \
      --png "$WORK/host.png" --sequence "$WORK/host.seq"
    "$RELAY" spray --to "$HOST_PORT" --count 400 --seed 3
    "$RELAY" spray --to "$HOST_PORT" --count 4000 --seed 4 &
    timeout 60 "$PEER" --join "127.0.0.1:$HOST_PORT" --keys-file "$WORK/guest.keys" \
      --png "$WORK/guest.png" >"$WORK/guest.out" 2>"$WORK/guest.err" || fail "guest failed"
    wait "$HOST_PID" || fail "host failed"
    cmp -s "$WORK/host.png" "$WORK/guest.png" || fail "the final screens differ"
    grep -q 'ended=1' "$WORK/host.out" || fail "the host's program did not end"
    echo "the match went on through junk datagrams"
    ;;
  out_of_step)
    # The guest's picture is made to differ; the next check stops both.
    start_host "$WORK/host.out" --keys-file "$WORK/host.keys" --pace-us 200
    guest=0 host=0
    timeout 30 "$PEER" --join "127.0.0.1:$HOST_PORT" --keys-file "$WORK/guest.keys" \
      --corrupt-at 2000 >"$WORK/guest.out" 2>"$WORK/guest.err" || guest=$?
    timeout 10 tail --pid="$HOST_PID" -f /dev/null || true
    wait "$HOST_PID" || host=$?
    [ "$guest" -eq 4 ] && [ "$host" -eq 4 ] || fail "host exit $host, guest exit $guest (4 expected)"
    grep -q 'out of step' "$WORK/guest.out.err" "$WORK/guest.err" 2>/dev/null || fail "no message"
    grep -q 'out of step' "$WORK/host.out.err" || fail "no message on the host"
    echo "out of step detected on both sides"
    ;;
  refused)
    # A guest of another version is refused with a reason; then a guest
    # plays, and a second one meanwhile is refused.
    start_host "$WORK/host.out" --keys-file "$WORK/host.keys" --pace-us 200
    status=0
    timeout 10 "$PEER" --join "127.0.0.1:$HOST_PORT" --version other 2>"$WORK/bad.err" || status=$?
    [ "$status" -eq 5 ] || fail "a guest of another version got status $status"
    grep -q 'version' "$WORK/bad.err" || fail "no reason for the refusal: $(cat "$WORK/bad.err")"
    "$PEER" --join "127.0.0.1:$HOST_PORT" --keys-file "$WORK/guest.keys" \
      >"$WORK/guest.out" 2>"$WORK/guest.err" &
    sleep 1
    status=0
    timeout 10 "$PEER" --join "127.0.0.1:$HOST_PORT" 2>"$WORK/third.err" || status=$?
    [ "$status" -eq 5 ] || fail "a second guest got status $status"
    grep -q 'already' "$WORK/third.err" || fail "no reason for the refusal: $(cat "$WORK/third.err")"
    kill "$HOST_PID"
    echo "refused: $(cat "$WORK/bad.err") / $(cat "$WORK/third.err")"
    ;;
  *) echo "unknown case $CASE" >&2; exit 2 ;;
esac
