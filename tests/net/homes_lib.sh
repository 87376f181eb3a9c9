# shellcheck shell=bash
# A small internet in network namespaces that the test makes and removes:
# an "internet" namespace holding the servers (the lobby, coturn for STUN
# and TURN, Redis), and homes, each a namespace behind a router namespace of
# its own that masquerades it with nftables, as a home router does. Only
# these namespaces' own addresses are used:
#
#   internet  100.128.60.10 on a bridge the routers' outer ends join (and
#             100.128.61.1, towards a gateway that swallows the rest)
#   home N    10.60.N.2 behind router N (10.60.N.1 inside, 100.128.60.N outside)
#
# A "cone" router keeps a home's port for every destination (Linux's
# masquerade keeps it where it can), so that two homes meet through STUN; a
# "symmetric" one gives every destination a port of its own (fully-random),
# so that only TURN joins it to another home. Both let in only what answers
# what went out.
#
#   homes_setup                    the internet (skips with 77 where it cannot)
#   home_add N cone|symmetric [MS] home N and its router (with MS, its line
#                                  to the internet adds MS each way: wirefilter)
#   homes_two KIND [MS]            the internet with coturn (start_turn), home 1
#                                  behind a cone router and home 2 behind a
#                                  KIND one (home_add 2 KIND MS)
#   home_count N / home_counted N  bytes forwarded by router N from now on
#   home_cut N / home_mend N       drop everything the router forwards, or stop
#   home_move N                    the home's address changes: 10.60.N.3, and
#                                  its old mappings die with it
#   in_internet CMD / in_home N CMD
#   start_turn                     coturn, with TURN_SECRET; sets TURN_URL, STUN_URL
#   start_lobby NAME [OPTIONS...]  murgolax-lobby (LOBBY must name it) handing out
#                                  coturn; sets LOBBY_URL (and NAME's port)
#   start_redis                    redis-server on a unix socket; sets REDIS_URL
#
# Every server runs inside the internet namespace, so that homes_cleanup,
# which the caller traps on EXIT, ends it with the namespaces. WORK must be
# set (a temporary folder) and LOBBY the lobby's program. A browser in a home
# is any program: `in_home N chromium --headless ... "$LOBBY_URL#join=CODE"`,
# with the lobby started with --page=DIR.
#
# From the environment, for looking into a failure: TURN_VERBOSE=-V gives
# coturn's log ($WORK/turn_DATE.log) every message; NO_TURN=1 has the lobby
# hand out STUN only.
# shellcheck disable=SC2034  # LOBBY_URL, REDIS_URL and the rest are the callers'
HOMES_NS=mgh$$
INTERNET_NS=${HOMES_NS}i
INTERNET_IP=100.128.60.10
HOMES=()
TURN_SECRET=netns-test-secret-$$

in_internet() { ip netns exec "$INTERNET_NS" "$@"; }
in_home() {
  local n=$1
  shift
  ip netns exec "${HOMES_NS}h$n" "$@"
}
in_router() {
  local n=$1
  shift
  ip netns exec "${HOMES_NS}r$n" "$@"
}

homes_cleanup() {
  local ns n
  for n in "${HOMES[@]}"; do
    for ns in "${HOMES_NS}h$n" "${HOMES_NS}r$n"; do
      ip netns pids "$ns" 2>/dev/null | xargs -r kill -9 2>/dev/null || true
      ip netns del "$ns" 2>/dev/null || true
    done
  done
  ip netns pids "$INTERNET_NS" 2>/dev/null | xargs -r kill -9 2>/dev/null || true
  ip netns del "$INTERNET_NS" 2>/dev/null || true
}

homes_setup() {
  reap_dead_namespaces
  if ! command -v nft >/dev/null || ! ip netns add "$INTERNET_NS" 2>/dev/null; then
    echo "SKIP: network namespaces cannot be made here (needs root, ip and nft)"
    exit 77
  fi
  in_internet ip link set lo up
  in_internet ip link add br0 type bridge
  in_internet ip link set br0 up
  in_internet ip addr add "$INTERNET_IP/24" dev br0
  # What is sent to an address no home has (a home's own 10.60.N.2, which
  # ICE tries from afar) vanishes, as it would on its way through the
  # internet: it goes to a gateway that is never there, at the end of a veth
  # pair whose other end takes nothing. (Without a route, coturn's send to
  # such a peer fails, and it ends the whole allocation.)
  in_internet ip link add void type veth peer name void-end
  in_internet ip link set void up
  in_internet ip link set void-end up
  in_internet ip addr add 100.128.61.1/30 dev void
  in_internet ip neigh add 100.128.61.2 lladdr 02:00:00:00:00:02 dev void nud permanent
  in_internet ip route add default via 100.128.61.2
}

# The router's rules: NAT out (`masquerade` or `masquerade fully-random`),
# and in only what answers. What comes unasked for the router itself is
# dropped without a word, as home routers do: answered (a port unreachable)
# it would stay in the router's connection table and push the home's next
# mapping to that peer onto another port.
router_rules() {
  local n=$1 nat=$2
  in_router "$n" nft -f - <<NFT
table inet home {
  chain input {
    type filter hook input priority 0; policy drop;
    ct state established,related accept
    iifname { "in", "lo" } accept
  }
  chain forward {
    type filter hook forward priority 0; policy drop;
    ct state established,related accept
    iifname "in" accept
  }
  chain postrouting {
    type nat hook postrouting priority 100; policy accept;
    oifname "out" $nat
  }
}
NFT
}

home_add() {
  local n=$1 kind=$2 delay=${3:-} h=${HOMES_NS}h$1 r=${HOMES_NS}r$1 nat=masquerade
  [ "$kind" = symmetric ] && nat="masquerade fully-random"
  HOMES+=("$n")
  ip netns add "$h"
  ip netns add "$r"
  ip link add in netns "$r" type veth peer name eth0 netns "$h"
  if [ -n "$delay" ]; then
    home_wire "$n" "$delay"
  else
    ip link add out netns "$r" type veth peer name "r$n" netns "$INTERNET_NS"
  fi
  in_internet ip link set "r$n" master br0 up
  in_home "$n" ip link set lo up
  in_router "$n" ip link set lo up
  in_home "$n" ip addr add "10.60.$n.2/24" dev eth0
  in_home "$n" ip link set eth0 up
  in_home "$n" ip route add default via "10.60.$n.1"
  in_router "$n" ip addr add "10.60.$n.1/24" dev in
  in_router "$n" ip addr add "100.128.60.$n/24" dev out
  in_router "$n" ip link set in up
  in_router "$n" ip link set out up
  in_router "$n" sysctl -qw net.ipv4.ip_forward=1
  router_rules "$n" "$nat"
}

# The router's line to the internet through wirefilter, DELAY ms each way:
# a tap at each end ("out" in the router, "rN" in the internet), each on a
# switch of its own, the two switches joined by wirefilter, all run inside
# the namespaces (so that the cleanup ends them), their sockets in WORK.
# Skips (77) where the taps or vde2's tools are missing.
home_wire() {
  local n=$1 delay=$2 tool side ns tap
  for tool in vde_switch vde_plug2tap wirefilter; do
    command -v "$tool" >/dev/null || { echo "SKIP: no $tool (Debian's vde2)"; exit 77; }
  done
  [ -c /dev/net/tun ] || { echo "SKIP: no /dev/net/tun for wirefilter's taps"; exit 77; }
  for side in a b; do
    ns=${HOMES_NS}r$n tap=out
    [ "$side" = a ] || ns=$INTERNET_NS tap=r$n
    ip netns exec "$ns" vde_switch -s "$WORK/w$n$side.sw" -d 2>>"$WORK/vde.err"
    for _ in $(seq 100); do
      [ -S "$WORK/w$n$side.sw/ctl" ] && break
      sleep 0.02
    done
    ip netns exec "$ns" vde_plug2tap -s "$WORK/w$n$side.sw" -d "$tap" 2>>"$WORK/vde.err"
    for _ in $(seq 100); do
      ip -n "$ns" link show "$tap" >/dev/null 2>&1 && break
      sleep 0.02
    done
  done
  ip netns exec "${HOMES_NS}r$n" wirefilter -v "$WORK/w${n}a.sw:$WORK/w${n}b.sw" -d "$delay" \
    --daemon 2>>"$WORK/vde.err" || fail "wirefilter: $(tail -n 1 "$WORK/vde.err")"
}

# home_count N: from now on router N counts what it forwards;
# home_counted N prints the bytes so far (IP headers and all, both ways).
home_count() { in_router "$1" nft insert rule inet home forward counter; }
home_counted() {
  in_router "$1" nft list chain inet home forward | sed -n 's/.*counter packets [0-9]* bytes \([0-9]*\).*/\1/p' | head -n 1
}

# A line cut in the home's router: nothing goes through either way.
home_cut() { in_router "$1" nft insert rule inet home forward drop; }
home_mend() {
  local handle
  handle=$(in_router "$1" nft -a list chain inet home forward |
    sed -n 's/^[[:space:]]*drop # handle \([0-9]*\)$/\1/p' | head -n 1)
  [ -n "$handle" ] || fail "router $1 was not cut"
  in_router "$1" nft delete rule inet home forward handle "$handle"
}

# The home's machine takes another address, as a laptop that moves to
# another network does: the old address goes, and so do its mappings.
home_move() {
  local n=$1
  in_home "$n" ip addr del "10.60.$n.2/24" dev eth0
  in_home "$n" ip addr add "10.60.$n.3/24" dev eth0
  in_home "$n" ip route add default via "10.60.$n.1"
}

homes_two() {
  homes_setup
  home_add 1 cone
  home_add 2 "$@"
  start_turn
}

start_turn() {
  printf '%s\n' "$TURN_SECRET" >"$WORK/turn-secret"
  in_internet turnserver -n --use-auth-secret --static-auth-secret="$TURN_SECRET" \
    --realm=murgolax -L "$INTERNET_IP" --relay-ip="$INTERNET_IP" --listening-port=3478 \
    --no-tls --no-dtls --no-cli ${TURN_VERBOSE:+"$TURN_VERBOSE"} --log-file="$WORK/turn.log" \
    --pidfile="$WORK/turn.pid" \
    --userdb="$WORK/turn.db" >/dev/null 2>&1 &
  TURN_URL=turn:$INTERNET_IP:3478 STUN_URL=stun:$INTERNET_IP:3478
  for _ in $(seq 200); do
    in_internet ss -uln 2>/dev/null | grep -q "$INTERNET_IP:3478" && return 0
    sleep 0.05
  done
  fail "coturn did not start"
}

start_redis() {
  in_internet redis-server --port 0 --unixsocket "$WORK/redis.sock" --save '' --appendonly no \
    >"$WORK/redis.out" 2>&1 &
  REDIS_URL=unix:$WORK/redis.sock
  for _ in $(seq 200); do
    [ -S "$WORK/redis.sock" ] && return 0
    sleep 0.05
  done
  fail "redis-server did not start"
}

start_lobby() {
  local name=$1 port
  shift
  local -a servers=(--stun="$STUN_URL")
  [ -n "${NO_TURN:-}" ] || servers+=(--turn="$TURN_URL" --turn-secret-file="$WORK/turn-secret")
  in_internet "$LOBBY" --port=0 --bind="$INTERNET_IP" "${servers[@]}" "$@" >"$WORK/$name.out" \
    2>"$WORK/$name.err" &
  wait_for_line 'serving on port' "$WORK/$name.out" || fail "the lobby $name did not start"
  port=$(sed -n 's/.*serving on port \([0-9]*\).*/\1/p' "$WORK/$name.out" | head -n 1)
  LOBBY_URL=http://$INTERNET_IP:$port/
}
