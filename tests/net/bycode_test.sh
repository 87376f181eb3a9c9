#!/usr/bin/env bash
# Play by code across a small internet of network namespaces (homes_lib.sh):
# the lobby and coturn in the "internet", each player in a home behind a
# router of its own. Every case plays a whole match through the lobby and
# ends, on every side, on the same screen as one machine replaying the
# host's reads, each player with its read count too.
#   bycode_test.sh CASE PEER LOBBY
# CASE: lan (the guest in the host's home: it reaches the host's ENet
# straight, as the host's hello offered), lan_blocked (the same, then the
# host's ENet port is blocked for good mid-match: the guest comes back over
# WebRTC, as a player who left the host's network would), direct (two homes whose routers
# let them meet: the host's ENet cannot be reached, and ICE picks the direct
# path), relayed (the guest's router maps every destination to a new port:
# only TURN joins them), spectator (a third home watches), drop (the guest's
# home is cut off for 10 s mid-match), move (the guest's address changes
# mid-match), redis (two lobbies sharing Redis, the host on one and the guest
# on the other).
set -euo pipefail
CASE=$1 PEER=$2
export LOBBY=$3  # homes_lib.sh starts it
WORK=$(mktemp -d)
# shellcheck source=SCRIPTDIR/netplay_lib.sh
source "$(dirname "$0")/netplay_lib.sh"
# shellcheck source=SCRIPTDIR/homes_lib.sh
source "$(dirname "$0")/homes_lib.sh"
# shellcheck disable=SC2034  # read by fail
FAIL_LOGS="*.out *.err"
cleanup() {
  homes_cleanup
  rm -rf "$WORK"
}
trap cleanup EXIT
printf '%s\n' "$HOST_KEYS" >"$WORK/host.keys"
printf '%s\n' "$GUEST_KEYS" >"$WORK/guest.keys"

homes_two "$([ "$CASE" = relayed ] && echo symmetric || echo cone)"
if [ "$CASE" = redis ]; then
  start_redis
  start_lobby lobby2 --redis="$REDIS_URL"
  GUEST_LOBBY=$LOBBY_URL
  start_lobby lobby --redis="$REDIS_URL"
else
  start_lobby lobby
  GUEST_LOBBY=$LOBBY_URL
fi

# The host opens a room from home 1; its code comes on its output. A match
# that is to lose its line mid-battle is played slower, to outlast the loss.
pace=1000
case "$CASE" in drop | move | lan_blocked) pace=2000 ;; esac
in_home 1 "$PEER" --host 0 --lobby "$LOBBY_URL" --keys-file "$WORK/host.keys" --pace-us "$pace" \
  --png "$WORK/host.png" --sequence "$WORK/host.seq" >"$WORK/host.out" 2>"$WORK/host.err" &
HOST_PID=$!
wait_for_line '^code=' "$WORK/host.out" || fail "the host got no code from the lobby"
CODE=$(sed -n 's/^code=//p' "$WORK/host.out")

GUEST_HOME=2
case "$CASE" in lan*) GUEST_HOME=1 ;; esac
in_home "$GUEST_HOME" timeout 120 "$PEER" --lobby "$GUEST_LOBBY" --code "$CODE" --keys-file "$WORK/guest.keys" \
  --png "$WORK/guest.png" >"$WORK/guest.out" 2>"$WORK/guest.err" &
GUEST_PID=$!
if [ "$CASE" = spectator ]; then
  home_add 3 cone
  in_home 3 timeout 120 "$PEER" --lobby "$LOBBY_URL" --spectate-code "$CODE" --keys "" \
    --png "$WORK/spectator.png" >"$WORK/spectator.out" 2>"$WORK/spectator.err" &
  SPECTATOR_PID=$!
fi
wait_for_line '^joined' "$WORK/guest.out" 30 || fail "the guest did not join by code"

case "$CASE" in
drop | move | lan_blocked)
  # Mid-battle: some reads have been played on both sides.
  sleep 3
  if [ "$CASE" = drop ]; then
    home_cut 2
    sleep 10
    home_mend 2
  elif [ "$CASE" = move ]; then
    home_move 2
  else
    # Nothing more to or from the host's ENet port, either way.
    enet_port=$(sed -n 's/^port=//p' "$WORK/host.out")
    [ -n "$enet_port" ] || fail "the host told no ENet port"
    in_home 1 nft -f - <<NFT
table inet blocked {
  chain out {
    type filter hook output priority 0; policy accept;
    udp dport $enet_port drop
    udp sport $enet_port drop
  }
}
NFT
  fi
  ;;
esac

guest=0 host=0
wait "$GUEST_PID" || guest=$?
wait "$HOST_PID" || host=$?
[ "$host" -eq 0 ] || fail "host exit $host"
[ "$guest" -eq 0 ] || fail "guest exit $guest"
sides="host guest"
if [ "$CASE" = spectator ]; then
  spectator=0
  wait "$SPECTATOR_PID" || spectator=$?
  [ "$spectator" -eq 0 ] || fail "spectator exit $spectator"
  sides+=" spectator"
fi
"$PEER" --replay "$WORK/host.seq" --png "$WORK/replay.png" >"$WORK/replay.out"
grep -q 'screen=closing-screen ended=1' "$WORK/replay.out" || fail "the replay did not end the match"
reads=$(grep -o 'screen-reads=[0-9]*' "$WORK/host.out")
for side in $sides; do
  grep -q 'ended=1' "$WORK/$side.out" || fail "the $side's program did not end"
  # A spectator shows the host's pictures and reads nothing itself.
  want_reads=$reads
  [ "$side" = spectator ] && want_reads=screen-reads=0
  [ "$(grep -o 'screen-reads=[0-9]*' "$WORK/$side.out")" = "$want_reads" ] ||
    fail "the $side made other reads than it should ($want_reads)"
  cmp -s "$WORK/$side.png" "$WORK/replay.png" || fail "the $side's last screen is not the replay's"
done

want=direct
[ "$CASE" = relayed ] && want=relayed
[ "$CASE" = lan ] && want=enet
path=$(sed -n 's/^path=//p' "$WORK/guest.out")
case "$CASE" in
lan | direct | relayed) [ "$path" = "$want" ] || fail "the path was $path, not $want" ;;
drop | move)
  grep -q 'lost=1' "$WORK/guest.out" || fail "the guest never lost the host"
  grep -q 'lost=1' "$WORK/host.out" || fail "the host never lost the guest"
  # The guest came back on a connection of its own, which gathered its
  # candidates afresh: the ICE restart.
  made=$(sed -n 's/^rtc-connections=//p' "$WORK/guest.out")
  [ "${made:-0}" -ge 2 ] || fail "the guest made ${made:-no} WebRTC connection, not a new one"
  ;;
lan_blocked)
  grep -q 'lost=1' "$WORK/guest.out" || fail "the guest never lost the host"
  grep -q 'lost=1' "$WORK/host.out" || fail "the host never lost the guest"
  paths=$(sed -n 's/^paths=//p' "$WORK/guest.out")
  [ "$paths" = "enet direct" ] || fail "the guest's paths were '$paths', not ENet and then WebRTC"
  ;;
esac
echo "$CASE: $(wc -l <"$WORK/host.seq") reads alike on $sides, by code, path $path"
