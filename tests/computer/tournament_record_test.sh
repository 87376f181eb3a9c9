#!/usr/bin/env bash
# The tournament's recording of one match plays back in murgolax-replay, with
# no computer, to that match's final result at the recorded match's last
# read: from either side, against a level and against a person.
#
#   tournament_record_test.sh PATH/TO/murgolax-tournament PATH/TO/murgolax-replay
set -euo pipefail
TOURNAMENT=${1:?usage: tournament_record_test.sh TOURNAMENT REPLAY}
REPLAY=${2:?usage: tournament_record_test.sh TOURNAMENT REPLAY}
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

for against in camp6 easy; do
  for side in top bottom; do
    keys="$WORK/$against-$side.keys"
    said=$("$TOURNAMENT" --record "$keys" --levels hard --against "$against" --seed-base 3 \
      --a-side "$side")
    case "$said" in
      "hard-$against, A $side: A won, "* | "hard-$against, A $side: B won, "*) ;;
      *) fail "the tournament said '$said'" ;;
    esac
    recorded=$(sed -n 's/^end reads=\([0-9]*\) .*/\1/p' "$keys")
    [ -n "$recorded" ] || fail "no trailer in $keys"
    # The replay's last read is the one after the recording's.
    played=$("$REPLAY" --keys-file "$keys")
    [ "$played" = "screen=final-result reads=$((recorded + 1))" ] ||
      fail "$against, $side: the replay said '$played', the recording has $recorded reads"
  done
done
# A recording that cannot be written is one line and status 1.
if err=$("$TOURNAMENT" --record "$WORK/no/such/dir/m.keys" --levels hard --against camp6 2>&1); then
  fail "a recording into a missing directory succeeded"
fi
[ "$(printf '%s\n' "$err" | wc -l)" -eq 1 ] || fail "not one line: $err"
echo "PASS"
