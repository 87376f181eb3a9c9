# Network namespaces for the online tests, made and removed by the test:
# "home" (the host, 10.47.1.2) behind "router" (10.47.1.1 inside,
# 100.128.47.1 outside, NAT by nftables) and "outside" (the guest,
# 100.128.47.2). No other address is ever used. netns_setup skips the test
# (exit 77) with a line where namespaces cannot be made. For the tests that
# need no router, netns_pair_setup makes two namespaces joined by one veth
# pair instead: A (10.47.3.1) and B (10.47.3.2).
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
  reap_dead_namespaces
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

# router_daemon_conf: miniupnpd's configuration for the router of
# netns_setup: UPnP IGD and NAT-PMP on the home side, its rules in the
# chains netns_setup made, mappings for the home network's ports 1024 and up.
router_daemon_conf() {
  cat <<CONF
ext_ifname=${NS}c
listening_ip=${NS}b
http_port=0
enable_natpmp=yes
enable_upnp=yes
secure_mode=yes
system_uptime=yes
upnp_table_name=filter
upnp_nat_table_name=filter
upnp_forward_chain=miniupnpd
upnp_nat_chain=prerouting_miniupnpd
upnp_nat_postrouting_chain=postrouting_miniupnpd
clean_ruleset_interval=1
uuid=3d3cec3a-8cf0-11e0-98ee-001a6bd2d07b
allow 1024-65535 10.47.1.0/24 1024-65535
deny 0-65535 0.0.0.0/0 0-65535
CONF
}

# router_daemon_start CONF LOG: starts miniupnpd in the router with CONF, its
# output to LOG, and waits until it listens for each way of asking CONF
# enables (30 s at the most); sets ROUTER_DAEMON_PID.
router_daemon_start() {
  ip netns exec "$ROUTER_NS" miniupnpd -f "$1" -d -P "$1.pid" >"$2" 2>&1 &
  ROUTER_DAEMON_PID=$!
  local upnp=. natpmp=.
  grep -qx 'enable_upnp=yes' "$1" && upnp='HTTP listening on port'
  grep -qx 'enable_natpmp=yes' "$1" && natpmp='Listening for NAT-PMP'
  for _ in $(seq 600); do
    grep -q "$upnp" "$2" && grep -q "$natpmp" "$2" && return 0
    sleep 0.05
  done
  echo "the router's daemon did not start listening: $(tail -n 3 "$2")" >&2
  return 1
}

# Ends the daemon router_daemon_start started.
router_daemon_stop() {
  kill "$ROUTER_DAEMON_PID" 2>/dev/null || true
  wait "$ROUTER_DAEMON_PID" 2>/dev/null || true
}

PAIR_A=${NS}A PAIR_B=${NS}B
PAIR_A_IP=10.47.3.1 PAIR_B_IP=10.47.3.2
in_a() { ip netns exec "$PAIR_A" "$@"; }
in_b() { ip netns exec "$PAIR_B" "$@"; }

netns_pair_setup() {
  reap_dead_namespaces
  if ! ip netns add "$PAIR_A" 2>/dev/null; then
    echo "SKIP: network namespaces cannot be made here (needs root and ip)"
    exit 77
  fi
  ip netns add "$PAIR_B"
  ip link add "${NS}x" netns "$PAIR_A" type veth peer name "${NS}y" netns "$PAIR_B"
  ip -n "$PAIR_A" addr add "$PAIR_A_IP/24" dev "${NS}x"
  ip -n "$PAIR_B" addr add "$PAIR_B_IP/24" dev "${NS}y"
  local ns
  for ns in "$PAIR_A" "$PAIR_B"; do
    ip -n "$ns" link set lo up
  done
  ip -n "$PAIR_A" link set "${NS}x" up
  ip -n "$PAIR_B" link set "${NS}y" up
}

# Ends what runs in the two namespaces and removes them.
netns_pair_cleanup() {
  local ns
  for ns in "$PAIR_A" "$PAIR_B"; do
    ip netns pids "$ns" 2>/dev/null | xargs -r kill -9 2>/dev/null || true
    ip netns del "$ns" 2>/dev/null || true
  done
}

# netns_pair_start: makes the pair, removing it and WORK when the script
# exits.
netns_pair_start() {
  trap 'netns_pair_cleanup; rm -rf "$WORK"' EXIT
  netns_pair_setup
}
