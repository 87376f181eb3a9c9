#!/usr/bin/env bash
# How long the host takes to know what the router did with its port (from
# the host's start to its router line: "mapping=" of the tests' headless
# peer), in the network namespaces of tests/net/netns_lib.sh (root), ROUNDS
# times (default 5) for each router:
#   upnp     miniupnpd, UPnP and NAT-PMP: forwards the port
#   natpmp   miniupnpd, NAT-PMP alone
#   refused  miniupnpd whose own outside address is a shared one
#            (carrier-grade NAT): answers both ways and forwards nothing
#   closed   a router that runs neither (its ports refuse at once)
#   silent   a router that drops both ways' packets unanswered
# Prints each router's median and largest, in seconds.
#
#   bench/router_wait.sh [BUILD_DIR [ROUNDS]]
set -euo pipefail
BUILD=${1:-build}
ROUNDS=${2:-5}
PEER=$BUILD/tests/murgolax-netplay-peer
WORK=$(mktemp -d)
source "$(dirname "$0")/../tests/net/netns_lib.sh"
source "$(dirname "$0")/bench_lib.sh"
trap 'netns_cleanup; rm -rf "$WORK"' EXIT
command -v miniupnpd >/dev/null || { echo "miniupnpd is not installed" >&2; exit 1; }

# seconds_to_answer: one host's wait for its router line, in seconds.
seconds_to_answer() {
  local start end
  start=$(bench_now_ns)
  in_home "$PEER" --host 47470 --map-port 30 --keys P --linger-ms 30000 >"$WORK/host.out" \
    2>/dev/null &
  for _ in $(seq 3000); do
    grep -q '^mapping=' "$WORK/host.out" && break
    sleep 0.01
  done
  end=$(bench_now_ns)
  grep -q '^mapping=' "$WORK/host.out" || { echo "the host never told its mapping" >&2; exit 1; }
  ip netns pids "$HOME_NS" | xargs -r kill
  while [ -n "$(ip netns pids "$HOME_NS")" ]; do sleep 0.05; done
  awk -v d=$((end - start)) 'BEGIN { printf "%.2f\n", d / 1e9 }'
}

for router in upnp natpmp refused closed silent; do
  netns_cleanup
  if [ "$router" = refused ]; then ROUTER_OUT=100.64.47.1; else ROUTER_OUT=100.128.47.1; fi
  netns_setup >/dev/null
  router_daemon_conf >"$WORK/miniupnpd.conf"
  [ "$router" = natpmp ] && sed -i 's/^enable_upnp=yes/enable_upnp=no/' "$WORK/miniupnpd.conf"
  case "$router" in
    upnp | natpmp | refused) router_daemon_start "$WORK/miniupnpd.conf" "$WORK/miniupnpd.log" ;;
    silent) in_router nft -f - <<NFT
table inet quiet {
  chain input { type filter hook input priority 0; policy accept; udp dport { 1900, 5351 } drop; }
}
NFT
      ;;
  esac
  times=()
  for _ in $(seq "$ROUNDS"); do times+=("$(seconds_to_answer)"); done
  sorted=$(printf '%s\n' "${times[@]}" | sort -n)
  printf '%-8s median %s s, largest %s s (%s)\n' "$router" "$(echo "$sorted" | bench_median)" \
    "$(echo "$sorted" | tail -n1)" "$(tail -n1 "$WORK/host.out")"
  [ "$router" = closed ] || [ "$router" = silent ] || router_daemon_stop 2>/dev/null || true
done
