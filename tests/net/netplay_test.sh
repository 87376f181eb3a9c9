#!/usr/bin/env bash
# Online play between two headless programs on 127.0.0.1.
#   netplay_test.sh CASE PEER RELAY REPLAY
# CASE: match, faults, pause, pause_attack, kill_guest, kill_host, garbage, out_of_step,
# refused, forged_disconnect, spectators, spectator_behind. (Cuts and partitions
# are netns_fault_test.sh's.)
set -euo pipefail
CASE=$1 PEER=$2 RELAY=$3
source "$(dirname "$0")/netplay_lib.sh"
netplay_work
printf '%s\n' "$HOST_KEYS" >"$WORK/host.keys"
printf '%s\n' "$GUEST_KEYS" >"$WORK/guest.keys"
printf '%s\n' "$SHORT_HOST_KEYS" >"$WORK/short.keys"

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
  same_ending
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
    paused=$(sed -n 's/^paused=\([0-9]*\).*/\1/p' "$WORK/host.out")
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
  forged_disconnect)
    # Disconnects with the guest's address and port, for every slot and
    # session: the host drops the guest, which comes back.
    start_host "$WORK/host.out" --keys-file "$WORK/host.keys" --pace-us 50 \
      --png "$WORK/host.png" --sequence "$WORK/host.seq"
    "$PEER" --join "127.0.0.1:$HOST_PORT" --keys-file "$WORK/guest.keys" \
      --png "$WORK/guest.png" >"$WORK/guest.out" 2>"$WORK/guest.err" &
    guest_pid=$!
    wait_joined "$WORK/guest.out" "$guest_pid"
    sleep 0.5
    guest_port=$(sed -n 's/^local-port=//p' "$WORK/guest.out")
    status=0
    "$RELAY" forge-disconnect --to "$HOST_PORT" --from-port "$guest_port" >"$WORK/forge.out" || status=$?
    [ "$status" -eq 77 ] && { echo "SKIP: no raw socket here (not root)"; exit 77; }
    grep -q 'forged=64' "$WORK/forge.out" || fail "the forged disconnects did not go out"
    wait "$guest_pid" || fail "the guest failed"
    wait "$HOST_PID" || fail "the host failed"
    grep -q 'ended=1' "$WORK/guest.out" || fail "the guest's program did not end"
    cmp -s "$WORK/host.png" "$WORK/guest.png" || fail "the final screens differ"
    grep -q 'lost=1' "$WORK/host.out" || fail "the forged disconnects did not reach the host: the test shows nothing"
    echo "64 forged disconnects: the guest came back and the match ended alike"
    ;;
  pause_attack)
    # The guest sends a key and the pause key every 50 ms while the host
    # types a battle key every 25 ms: every one of the host's keys must
    # still be read.
    start_host "$WORK/host.out" --keys "P" --type-every-ms 25 --type-count 60 --linger-ms 4000 \
      --pace-us 500 --sequence "$WORK/host.seq"
    "$PEER" --join "127.0.0.1:$HOST_PORT" --pause-attack-ms 50 >"$WORK/guest.out" \
      2>"$WORK/guest.err" || true
    wait "$HOST_PID" || true
    read_keys=$(grep -cx ',' "$WORK/host.seq" || true)
    # The guest's pauses (one a second) do reach the host.
    paused=$(sed -n 's/^paused=\([0-9]*\).*/\1/p' "$WORK/host.out")
    [ "${paused:-0}" -gt 0 ] || fail "the guest's attack did not pause the host"
    [ "$read_keys" -eq 60 ] || fail "the host read $read_keys of its 60 battle keys"
    echo "the host read all its 60 battle keys through the guest's pauses ($paused polls paused)"
    ;;
  spectators)
    # Nine spectators come in mid-match: eight see it to its end, with the
    # host's last picture; the ninth is refused with the reason.
    start_host "$WORK/host.out" --keys-file "$WORK/host.keys" --pace-us 300 \
      --png "$WORK/host.png"
    "$PEER" --join "127.0.0.1:$HOST_PORT" --keys-file "$WORK/guest.keys" \
      --png "$WORK/guest.png" >"$WORK/guest.out" 2>"$WORK/guest.err" &
    guest_pid=$!
    sleep 1
    spectator_pids=()
    for w in 1 2 3 4 5 6 7 8 9; do
      "$PEER" --spectate "127.0.0.1:$HOST_PORT" --png "$WORK/spectator$w.png" \
        >"$WORK/spectator$w.out" 2>"$WORK/spectator$w.err" &
      spectator_pids+=($!)
      sleep 0.1
    done
    wait "$guest_pid" || fail "the guest failed"
    wait "$HOST_PID" || fail "the host failed"
    refused=0 seen=0
    for w in 1 2 3 4 5 6 7 8 9; do
      status=0
      wait "${spectator_pids[$((w - 1))]}" || status=$?
      if [ "$status" -eq 5 ]; then
        grep -q 'spectators' "$WORK/spectator$w.err" || fail "spectator $w refused without the reason"
        refused=$((refused + 1))
      else
        grep -q 'ended=1' "$WORK/spectator$w.out" || fail "spectator $w did not see the end"
        cmp -s "$WORK/host.png" "$WORK/spectator$w.png" || fail "spectator $w saw another picture"
        seen=$((seen + 1))
      fi
    done
    [ "$refused" -eq 1 ] && [ "$seen" -eq 8 ] || fail "$seen saw it, $refused refused"
    grep -q 'spectators=8' "$WORK/host.out" || fail "the host did not count 8 spectators"
    cmp -s "$WORK/host.png" "$WORK/guest.png" || fail "the players' screens differ"
    echo "8 spectators saw the match from the middle to its end; the ninth: $(cat "$WORK"/spectator*.err | grep -m1 spectators)"
    ;;
  spectator_behind)
    # A spectator that stops is dropped with a word once it has been silent
    # too long; the players go on. The host's script waits for the drop
    # (--hold-for-drop), so the match is still to be played when it comes,
    # however slowly the machine runs; the test waits for each event.
    start_host "$WORK/host.out" --keys-file "$WORK/host.keys" --pace-us 100 \
      --png "$WORK/host.png" --hold-for-drop 1
    "$PEER" --join "127.0.0.1:$HOST_PORT" --keys-file "$WORK/guest.keys" \
      --png "$WORK/guest.png" >"$WORK/guest.out" 2>"$WORK/guest.err" &
    guest_pid=$!
    "$PEER" --spectate "127.0.0.1:$HOST_PORT" >"$WORK/spectator.out" 2>"$WORK/spectator.err" &
    spectator_pid=$!
    wait_for_line '^joined' "$WORK/spectator.out" 30 || fail "the spectator did not get in"
    kill -STOP "$spectator_pid"
    wait_for_line '^spectator-dropped' "$WORK/host.out" 60 || fail "the host never dropped the stopped spectator"
    kill -CONT "$spectator_pid"
    status=0
    wait "$spectator_pid" || status=$?
    wait "$guest_pid" || fail "the guest failed"
    wait "$HOST_PID" || fail "the host failed"
    grep -q 'fell behind' "$WORK/spectator.err" || fail "the spectator was not told: $(cat "$WORK/spectator.err")"
    [ "$status" -eq 3 ] || fail "the dropped spectator exited with $status"
    cmp -s "$WORK/host.png" "$WORK/guest.png" || fail "the players' screens differ"
    echo "a stopped spectator was dropped: $(cat "$WORK/spectator.err")"
    ;;
  *) echo "unknown case $CASE" >&2; exit 2 ;;
esac
