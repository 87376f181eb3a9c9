# Network namespaces for the online tests, made and removed by the test:
# "home" (the host, 10.47.1.2) behind "router" (10.47.1.1 inside,
# 100.128.47.1 outside, NAT by nftables) and "outside" (the guest,
# 100.128.47.2). No other address is ever used. netns_setup skips the test
# (exit 77) with a line where namespaces cannot be made.
NS=mgx$$
HOME_NS=${NS}h ROUTER_NS=${NS}r OUTSIDE_NS=${NS}o
# The outside network: an address the router daemon takes for a public one
# (it refuses the documentation blocks), which the namespaces, linked to
# nothing else, keep to themselves.
ROUTER_OUT=100.128.47.1 HOST_IP=10.47.1.2 GUEST_IP=100.128.47.2

netns_cleanup() {
  local ns
  for ns in "$HOME_NS" "$ROUTER_NS" "$OUTSIDE_NS"; do
    ip netns pids "$ns" 2>/dev/null | xargs -r kill -9 2>/dev/null || true
    ip netns del "$ns" 2>/dev/null || true
  done
}

in_home() { ip netns exec "$HOME_NS" "$@"; }
in_router() { ip netns exec "$ROUTER_NS" "$@"; }
in_outside() { ip netns exec "$OUTSIDE_NS" "$@"; }

netns_setup() {
  if ! command -v nft >/dev/null || ! ip netns add "$HOME_NS" 2>/dev/null; then
    echo "SKIP: network namespaces cannot be made here (needs root, ip and nft)"
    exit 77
  fi
  ip netns add "$ROUTER_NS"
  ip netns add "$OUTSIDE_NS"
  ip link add "${NS}a" netns "$HOME_NS" type veth peer name "${NS}b" netns "$ROUTER_NS"
  ip link add "${NS}c" netns "$ROUTER_NS" type veth peer name "${NS}d" netns "$OUTSIDE_NS"
  in_home ip addr add "$HOST_IP/24" dev "${NS}a"
  in_router ip addr add 10.47.1.1/24 dev "${NS}b"
  in_router ip addr add "$ROUTER_OUT/24" dev "${NS}c"
  in_outside ip addr add "$GUEST_IP/24" dev "${NS}d"
  local ns
  for ns in "$HOME_NS" "$ROUTER_NS" "$OUTSIDE_NS"; do
    ip netns exec "$ns" ip link set lo up
  done
  in_home ip link set "${NS}a" up
  in_router ip link set "${NS}b" up
  in_router ip link set "${NS}c" up
  in_outside ip link set "${NS}d" up
  in_home ip route add default via 10.47.1.1
  in_router sysctl -qw net.ipv4.ip_forward=1
  # The home network goes out masqueraded; from outside only what a
  # mapping forwards comes in. The empty chains are the router daemon's.
  in_router nft -f - <<NFT
table inet filter {
  chain forward {
    type filter hook forward priority 0; policy drop;
    ct state established,related accept
    iifname "${NS}b" accept
    jump miniupnpd
  }
  chain miniupnpd {
  }
  chain prerouting {
    type nat hook prerouting priority -100; policy accept;
    jump prerouting_miniupnpd
  }
  chain postrouting {
    type nat hook postrouting priority 100; policy accept;
    jump postrouting_miniupnpd
    oifname "${NS}c" masquerade
  }
  chain prerouting_miniupnpd {
  }
  chain postrouting_miniupnpd {
  }
}
NFT
}

# Two namespaces on one line, for the tests of what happens on the line
# between a host and a guest: A (the host, 10.47.2.1) and B (the guest,
# 10.47.2.2), named after PAIR.
#   pair_make PAIR     makes them, or skips the test (exit 77) with a line
#   pair_veth          joins them with a veth pair, its ends X in A and Y in B
#   pair_up            gives X and Y their addresses and brings everything up
#   pair_cleanup       ends what runs in them and removes them
pair_make() {
  PAIR=$1 A=${1}a B=${1}b
  if ! command -v nft >/dev/null || ! ip netns add "$A" 2>/dev/null; then
    echo "SKIP: network namespaces cannot be made here (needs root, ip and nft)"
    exit 77
  fi
  ip netns add "$B"
}
pair_veth() {
  X=${PAIR}x Y=${PAIR}y
  ip link add "$X" netns "$A" type veth peer name "$Y" netns "$B"
}
pair_up() {
  ip -n "$A" addr add 10.47.2.1/24 dev "$X"
  ip -n "$B" addr add 10.47.2.2/24 dev "$Y"
  ip -n "$A" link set "$X" up
  ip -n "$B" link set "$Y" up
  ip -n "$A" link set lo up
  ip -n "$B" link set lo up
}
pair_cleanup() {
  local ns
  for ns in "$A" "$B"; do
    ip netns pids "$ns" 2>/dev/null | xargs -r kill -9 2>/dev/null || true
    ip netns del "$ns" 2>/dev/null || true
  done
}
