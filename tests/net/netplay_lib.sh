# shellcheck shell=bash
# Shared by the online-play test scripts: key scripts for a whole match and
# starting a host and a guest of murgolax-netplay-peer on loopback; what all
# scripts share (fail, port_of) comes with it. The scripts set WORK (a
# temporary folder; netplay_work makes one) before they call anything here.
# shellcheck source=SCRIPTDIR/../../tools/script_lib.sh
. "$(dirname "${BASH_SOURCE[0]}")/../../tools/script_lib.sh" || exit 1
# shellcheck disable=SC2034  # read by fail
FAIL_LOGS="*.out *.err"

# netplay_work: a fresh WORK for a script on loopback, removed, with the
# programs the script left running, when it exits.
netplay_work() {
  WORK=$(mktemp -d)
  trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$WORK"' EXIT
}

# wait_joined FILE PID: waits until the peer PID writing FILE says it joined;
# fails when it ends first, or after 60 s (a lossy line under a sanitizer on
# a loaded machine takes a few seconds to let a guest in).
wait_joined() {
  local _
  for _ in $(seq 1200); do
    grep -q '^joined' "$1" 2>/dev/null && return 0
    kill -0 "$2" 2>/dev/null || { grep -q '^joined' "$1" && return 0; fail "the guest ended before it got in"; }
    sleep 0.05
  done
  fail "the guest did not get in within 60 s"
}

# same_ending: the host and the guest (host.* and guest.* in WORK) both
# ended the match, on the same picture after the same reads.
same_ending() {
  grep -q 'ended=1' "$WORK/host.out" || fail "the host's program did not end"
  grep -q 'ended=1' "$WORK/guest.out" || fail "the guest's program did not end"
  [ "$(grep -o 'screen-reads=[0-9]*' "$WORK/host.out")" = \
    "$(grep -o 'screen-reads=[0-9]*' "$WORK/guest.out")" ] || fail "the two made different reads"
  cmp -s "$WORK/host.png" "$WORK/guest.png" || fail "the final screens differ"
}

# ended_alike: waits for HOST_PID and GUEST_PID, which must exit 0 with the
# same ending.
ended_alike() {
  local guest=0 host=0
  wait "$GUEST_PID" || guest=$?
  wait "$HOST_PID" || host=$?
  [ "$host" -eq 0 ] && [ "$guest" -eq 0 ] || fail "host exit $host, guest exit $guest"
  same_ending
}

# A key script that sweeps a tank across the field: `cycles` times, `left`
# presses towards the left edge, then `right` steps to the right with a shot
# after each; "c" and `answer` ("n" unless given) pass the result screens: "n"
# ends the program after the first match, "y" starts another. Every key is
# followed by `gap` empty reads.
sweep_script() {
  local cycles=$1 left=$2 right=$3 gap=$4 answer=${5:-n} out="" i j idle="" cycle=""
  for ((j = 0; j < gap; j++)); do idle+="idle "; done
  for ((j = 0; j < left; j++)); do cycle+=", $idle"; done
  for ((j = 0; j < right; j++)); do cycle+=". $idle""space $idle"; done
  cycle+="c $idle""$answer $idle"
  for ((i = 0; i < cycles; i++)); do out+="$cycle"; done
  echo "$out"
}

# The host's and the guest's scripts of a whole match; after it the host
# leaves the closing screen.
HOST_KEYS="P $(sweep_script 400 32 30 1) x x"
# A shorter one, for the runs over a bad line, which play it over and over
# until the match ends: the guest's keys come late there.
SHORT_HOST_KEYS="P $(sweep_script 60 32 30 1)"
GUEST_KEYS="$(sweep_script 120 60 58 3)"

# start_host OUTFILE ARGS...: starts a host on a free port; sets HOST_PID
# and HOST_PORT.
start_host() {
  local out=$1
  shift
  "$PEER" --host 0 "$@" >"$out" 2>"$out.err" &
  HOST_PID=$!
  HOST_PORT=$(port_of "$out") || { echo "the host did not start" >&2; exit 1; }
}

# start_relay ARGS...: a relay in front of the host; sets RELAY_PID and RELAY_PORT.
start_relay() {
  "$RELAY" relay --to "$HOST_PORT" "$@" >"$WORK/relay.out" &
  RELAY_PID=$!
  RELAY_PORT=$(port_of "$WORK/relay.out") || { echo "the relay did not start" >&2; exit 1; }
}
