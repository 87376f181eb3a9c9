#!/usr/bin/env bash
# Online play through a home router, end to end in network namespaces
# (netns_lib.sh): the router runs miniupnpd (UPnP IGD and NAT-PMP) with NAT
# by nftables; the host asks it to forward its port, the guest outside joins
# the router's outside address, the match is played, and the mapping is
# gone when the host ends, and once its lease runs out after a kill; a host
# that keeps hosting has it renewed past its lease. A NAT-PMP router that
# grants another port than the one asked for: the host tells the granted one.
# A UPnP router that refuses the port: the host says what it answered. Then,
# without the daemon, the host says that no router answered, and what to
# forward by hand.
#   router_test.sh PEER REPLAY
set -euo pipefail
PEER=$1
WORK=$(mktemp -d)
source "$(dirname "$0")/netplay_lib.sh"
source "$(dirname "$0")/netns_lib.sh"
cleanup() {
  netns_cleanup
  [ -n "${KEEP_WORK:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
# shellcheck disable=SC2034  # read by fail
FAIL_LOGS="*.out *.err *.log" FAIL_LINES=${FAIL_LINES:-5}
command -v miniupnpd >/dev/null || { echo "SKIP: miniupnpd is not installed"; exit 77; }
netns_setup

router_daemon_conf >"$WORK/miniupnpd.conf"
router_daemon_start "$WORK/miniupnpd.conf" "$WORK/miniupnpd.log" || fail "no router"

mapped_ports() { in_router nft list chain inet filter prerouting_miniupnpd | grep -o 'dport [0-9]*' || true; }
# unmapped: waits (at most 10 s) until the router forwards nothing.
unmapped() {
  local _
  for _ in $(seq 200); do
    [ -z "$(mapped_ports)" ] && return 0
    sleep 0.05
  done
  return 1
}
# mapped_host NAME PORT: a host at home on PORT for a minute, asking for a
# lease of 4 s; waits for the router's answer (its mapping= line in
# WORK/NAME.out).
mapped_host() {
  in_home "$PEER" --host "$2" --map-port 4 --keys "P" --linger-ms 60000 \
    >"$WORK/$1.out" 2>"$WORK/$1.err" &
  wait_for_line '^mapping=' "$WORK/$1.out" || fail "host $1 heard nothing from the router"
}

printf '%s\n' "$HOST_KEYS" >"$WORK/host.keys"
printf '%s\n' "$GUEST_KEYS" >"$WORK/guest.keys"

# 1. The host maps its port; the guest outside joins the router's address.
in_home "$PEER" --host 47470 --map-port 30 --keys-file "$WORK/host.keys" --pace-us 50 \
  --png "$WORK/host.png" >"$WORK/host.out" 2>"$WORK/host.err" &
host_pid=$!
wait_for_line '^mapping=' "$WORK/host.out" || fail "the host heard nothing from the router"
at=$(sed -n 's/^mapping=//p' "$WORK/host.out")
[ "$at" = "$ROUTER_OUT:47470" ] || fail "the host was given '$at', not $ROUTER_OUT:47470"
mapped_ports | grep -qx 'dport 47470' || fail "the router forwards nothing"
echo "the router forwards $at ($(cat "$WORK/host.err"))"
in_outside timeout 60 "$PEER" --join "$at" --keys-file "$WORK/guest.keys" --png "$WORK/guest.png" \
  >"$WORK/guest.out" 2>"$WORK/guest.err" || fail "the guest failed"
wait "$host_pid" || fail "the host failed"
grep -q 'ended=1' "$WORK/guest.out" || fail "the match did not end on the guest"
cmp -s "$WORK/host.png" "$WORK/guest.png" || fail "the final screens differ"
[ -z "$(mapped_ports)" ] || fail "the mapping outlived the host: $(mapped_ports)"
echo "a match through the router ended alike, and the mapping went with the host"

# 2. A host killed while hosting leaves its mapping only until the lease ends.
mapped_host killed 47471
mapped_ports | grep -qx 'dport 47471' || fail "the router forwards nothing for the second host"
ip netns pids "$HOME_NS" | xargs -r kill -9  # the host itself, not the shell that started it
wait "$!" 2>/dev/null || true
unmapped || fail "the killed host's mapping outlived its lease of 4 s"
echo "a killed host's mapping lapsed with its lease"

# 2b. A host that keeps hosting keeps its mapping past its lease: renewed at
# half of it, never once lapsed (the router removes a lapsed one within 1 s
# and says so).
mapped_host renewed 47474
asked() { grep -c 'AddPortMapping: ext port 47474 .* leaseduration=4 ' "$WORK/miniupnpd.log" || true; }
for _ in $(seq 300); do
  grep -q 'remove port mapping 47474 UDP because it has expired' "$WORK/miniupnpd.log" &&
    fail "the mapping of a host still hosting lapsed after $(asked) requests"
  mapped_ports | grep -qx 'dport 47474' || fail "the router stopped forwarding for a host still hosting"
  [ "$(asked)" -ge 4 ] && break
  sleep 0.05
done
[ "$(asked)" -ge 4 ] || fail "the mapping was asked for $(asked) times in 15 s, not renewed every 2 s"
ip netns pids "$HOME_NS" | xargs -r kill  # it ends, and removes its mapping
unmapped || fail "the renewed mapping outlived its host: $(mapped_ports)"
echo "a host hosting past its 4 s lease had its mapping renewed $(($(asked) - 1)) times, never lapsed"

# 3. A router that speaks only NAT-PMP.
router_daemon_stop
sed -i 's/^enable_upnp=yes/enable_upnp=no/' "$WORK/miniupnpd.conf"
router_daemon_start "$WORK/miniupnpd.conf" "$WORK/natpmp.log" || fail "no NAT-PMP router"
mapped_host natpmp 47473
grep -qx "mapping=$ROUTER_OUT:47473" "$WORK/natpmp.out" || fail "NAT-PMP gave $(cat "$WORK/natpmp.out")"
grep -q 'NAT-PMP' "$WORK/natpmp.err" || fail "not by NAT-PMP: $(cat "$WORK/natpmp.err")"
mapped_ports | grep -qx 'dport 47473' || fail "the router forwards nothing by NAT-PMP"
ip netns pids "$HOME_NS" | xargs -r kill -9
unmapped || fail "the NAT-PMP mapping outlived its lease of 4 s"
echo "by NAT-PMP: $(cat "$WORK/natpmp.err"); it lapsed after a kill"

# 3b. A NAT-PMP router that grants another outside port than the one asked
# for (47475 is not to be given out): the host tells the granted one, a
# guest joins there, and the renewals ask for the granted one again.
router_daemon_stop
sed -i 's/^allow 1024-65535/deny 47475 0.0.0.0\/0 0-65535\nallow 1024-65535/' "$WORK/miniupnpd.conf"
router_daemon_start "$WORK/miniupnpd.conf" "$WORK/granted.log" || fail "no NAT-PMP router"
mapped_host granted 47475
grep -qx "mapping=$ROUTER_OUT:47476" "$WORK/granted.out" ||
  fail "the router granted 47476, the host said $(cat "$WORK/granted.out")"
grep -q "The router forwards its port 47476 to port 47475 (NAT-PMP)." "$WORK/granted.err" ||
  fail "the router's line: $(cat "$WORK/granted.err")"
mapped_ports | grep -qx 'dport 47476' || fail "the router forwards $(mapped_ports)"
in_outside timeout 20 "$PEER" --join "$ROUTER_OUT:47476" --keys "P" \
  >"$WORK/granted-guest.out" 2>"$WORK/granted-guest.err" &
wait_for_line '^joined' "$WORK/granted-guest.out" 15 || fail "no guest got in at the granted port"
wait_for_line 'NAT-PMP port mapping request : 47476->10.47.1.2:47475' "$WORK/granted.log" ||
  fail "the renewal did not ask for the granted port"
ip netns pids "$OUTSIDE_NS" | xargs -r kill -9
ip netns pids "$HOME_NS" | xargs -r kill -9
echo "NAT-PMP granted 47476 for 47475: $(cat "$WORK/granted.err")"

# 3c. A router that answers UPnP alone, and refuses the port: the host says
# what it answered, not that no router did.
router_daemon_stop
sed -i -e 's/^enable_upnp=no/enable_upnp=yes/' -e 's/^enable_natpmp=yes/enable_natpmp=no/' \
  "$WORK/miniupnpd.conf"
router_daemon_start "$WORK/miniupnpd.conf" "$WORK/refusing.log" || fail "no UPnP router"
in_home "$PEER" --host 47475 --map-port 4 --keys "P" --linger-ms 30000 \
  >"$WORK/refused.out" 2>"$WORK/refused.err" &
wait_for_line '^mapping=' "$WORK/refused.out" || fail "the host heard nothing from the refusing router"
ip netns pids "$HOME_NS" | xargs -r kill
grep -qx 'mapping=refused' "$WORK/refused.out" || fail "a refusal taken for $(cat "$WORK/refused.out")"
grep -q 'The router answered but forwards nothing (UPnP: error 606, Action not authorized)' \
  "$WORK/refused.err" || fail "not what the router answered: $(cat "$WORK/refused.err")"
echo "a refusing router: $(grep 'answered' "$WORK/refused.err")"

# 4. No router that answers: one line with what to forward by hand.
router_daemon_stop
in_home "$PEER" --host 47472 --map-port 30 --keys "P" --linger-ms 30000 \
  >"$WORK/alone.out" 2>"$WORK/alone.err" &
alone=$!
wait_for_line '^mapping=' "$WORK/alone.out" || fail "the host kept asking a router that is not there"
ip netns pids "$HOME_NS" | xargs -r kill
grep -qx 'mapping=none' "$WORK/alone.out" || fail "a mapping without a router?"
grep -q 'No router answered: for a friend elsewhere, forward UDP port 47472' "$WORK/alone.err" ||
  fail "no line on what to forward by hand: $(cat "$WORK/alone.err")"
echo "without a router: $(grep 'forward' "$WORK/alone.err")"
