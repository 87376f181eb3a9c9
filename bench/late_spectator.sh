#!/usr/bin/env bash
# A spectator that comes late, on loopback with the headless peer of the
# tests: the host and the guest play MINUTES of fast play as fast as they
# can, then a spectator joins while they go on. For each length:
#   - the host's peak resident set (VmHWM) once the spectator has come and
#     the host's script is used up;
#   - how long the spectator took from its start to its first picture (the
#     host's screen as it was then: from there on it is caught up);
#   - how the spectator ended: "saw the match to its end", or the line it
#     was dropped with.
# Fast play: a key read and an empty read in turn, 103 key reads a second
# (the rate at which 297 KB of read history, 6 bytes a key read, came in 8
# minutes of fast typing in the windows); 10 minutes are 123,600 reads.
#
#   bench/late_spectator.sh [BUILD_DIR [MINUTES...]]   (default: build, 10 and 120)
set -euo pipefail
BUILD=${1:-build}
shift || true
[ $# -gt 0 ] || set -- 10 120
PEER=$BUILD/tests/murgolax-netplay-peer
source "$(dirname "$0")/../tests/net/netplay_lib.sh"
netplay_work

printf '%s\n' "$GUEST_KEYS" >"$WORK/guest.keys"
# The host's script: P, then a sweep over and over (188 reads; "y" starts
# another match at each end).
cycle=$(sweep_script 1 32 30 1 y)
printf '%-8s %10s %16s %22s  %s\n' minutes reads "host peak RSS" "spectator's 1st picture" outcome
for minutes in "$@"; do
  reads=$((minutes * 60 * 103 * 2))
  start_host "$WORK/host.out" --keys "P $cycle" --repeat 1 --say-at-read "$reads" \
    --until-read $((reads + 20000)) --linger-ms 1000
  "$PEER" --join "127.0.0.1:$HOST_PORT" --keys-file "$WORK/guest.keys" --repeat 1 \
    >"$WORK/guest.out" 2>&1 &
  wait_for_line '^at-read=' "$WORK/host.out" 600 || fail "the host did not get to read $reads"
  "$PEER" --spectate "127.0.0.1:$HOST_PORT" --pictures-log "$WORK/pictures.log" \
    >"$WORK/spectator.out" 2>"$WORK/spectator.err" &
  spectator=$!
  wait_for_line '^linger-hash=' "$WORK/host.out" 600 || fail "the host's script did not end"
  peak=$(awk '/^VmHWM:/ { printf "%.1f MB", $2 / 1024 }' "/proc/$HOST_PID/status")
  wait "$spectator" || true
  wait "$HOST_PID" || true
  wait
  first=$(awk 'NR == 1 { print $1 " ms" }' "$WORK/pictures.log" 2>/dev/null || true)
  if grep -q 'The match has ended' "$WORK/spectator.err"; then
    outcome="saw the match to its end"
  else
    outcome=$(sed 's/^murgolax-netplay-peer: //' "$WORK/spectator.err")
  fi
  printf '%-8s %10s %16s %22s  %s\n' "$minutes" "$reads" "$peak" "${first:-none}" "$outcome"
  rm -f "$WORK/pictures.log"
done
