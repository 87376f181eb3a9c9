#!/usr/bin/env bash
# The host's waiting screen in a real window, the host in the home network
# behind a router (netns_lib.sh), read off the window as the player reads
# it (murgolax-screen-text):
#
#   waiting_window_test.sh MODE PATH/TO/murgolax PATH/TO/murgolax-screen-text
#
# Every mode: the line a friend on this network types, whole on a row of its
# own, and the firewall's hint.
# mapped: the router (miniupnpd) forwards the port: the line a friend
#   elsewhere types, whole on a row of its own; a guest outside types that
#   line and gets in.
# refused: the router's own outside address is a shared one (carrier-grade
#   NAT): it answers UPnP and NAT-PMP, forwards nothing, and the screen says
#   what it answered.
# none: no router answers: the screen says so, and what to forward by hand;
#   a guest on the home network types the line for it and gets in.
#
# Exits 0 when it passed, 1 on a failure, 77 (skipped) without Xvfb,
# xdotool, ImageMagick, miniupnpd or network namespaces.
set -u
# shellcheck source=SCRIPTDIR/../../tools/xsession.sh
. "$(dirname "${BASH_SOURCE[0]}")/../../tools/xsession.sh" || exit 1
# shellcheck source=SCRIPTDIR/online_window_lib.sh
. "$(dirname "${BASH_SOURCE[0]}")/online_window_lib.sh" || exit 1
# shellcheck source=SCRIPTDIR/../net/netns_lib.sh
. "$(dirname "${BASH_SOURCE[0]}")/../net/netns_lib.sh" || exit 1

MODE=${1:?usage: waiting_window_test.sh MODE PATH/TO/murgolax PATH/TO/murgolax-screen-text}
GAME=${2:?}
SCREEN_TEXT=${3:?}
xsession_test "waiting-$MODE" Xvfb xdotool import
command -v miniupnpd >/dev/null || { echo "SKIP: miniupnpd is not installed"; exit 77; }
PIDS=()
cleanup_all() {
  xsession_end "${PIDS[@]}"
  netns_cleanup
  xsession_cleanup
}
trap cleanup_all EXIT
# A router whose own outside address is in the shared block of carrier-grade NAT.
[ "$MODE" = refused ] && ROUTER_OUT=100.64.47.1
netns_setup
# shellcheck disable=SC2034  # read by fail
FAIL_LOGS="*.log *.txt"
if [ "$MODE" != none ]; then
  router_daemon_conf >"$WORK/miniupnpd.conf"
  router_daemon_start "$WORK/miniupnpd.conf" "$WORK/miniupnpd.log" || fail "no router"
  PIDS+=("$ROUTER_DAEMON_PID")
fi

ip netns exec "$HOME_NS" "$GAME" --window 1280x960 --host >"$WORK/host.log" 2>&1 &
PIDS+=("$!")
HOST_WIN=$(new_window) || fail "no host window"

# read_screen NAME: what the host's window shows, one row a line, in NAME.txt.
read_screen() {
  shot "$HOST_WIN" "$1"
  "$SCREEN_TEXT" "$WORK/$1.png" >"$WORK/$1.txt" || fail "the window's text cannot be read"
}
# The router's answer comes while the window waits.
for _ in $(seq 300); do
  read_screen waiting
  grep -q 'Waiting for the other player' "$WORK/waiting.txt" &&
    ! grep -q 'Asking the router' "$WORK/waiting.txt" && break
  sleep 0.1
done
grep -q 'Waiting for the other player' "$WORK/waiting.txt" || fail "no waiting screen"
! grep -q 'Asking the router' "$WORK/waiting.txt" || fail "the router's answer never showed"
key=$(sed -n "s/^murgolax: this host's key is #//p" "$WORK/host.log")
[ -n "$key" ] || fail "the host told no key"

# row TEXT: a row of the screen is exactly TEXT.
row() { grep -qxF "$1" "$WORK/waiting.txt" || fail "no row of the host's screen is '$1'"; }
# says TEXT: the screen's rows, read on as one text, hold TEXT.
says() {
  tr '\n' ' ' <"$WORK/waiting.txt" | tr -s ' ' | grep -qF "$1" ||
    fail "the host's screen does not say '$1'"
}
# guest_types NS START: a guest in namespace NS types the row of the screen
# that starts with START, as it shows it, and the host's window leaves the
# waiting screen; sets typed.
guest_types() {
  read -r -a typed < <(grep "^$2" "$WORK/waiting.txt")
  ip netns exec "$1" "$GAME" --window 640x480 "${typed[@]:1}" >"$WORK/guest.log" 2>&1 &
  PIDS+=("$!")
  for _ in $(seq 300); do
    read_screen joined
    ! grep -q 'Waiting for the other player' "$WORK/joined.txt" && return 0
    sleep 0.1
  done
  fail "the guest did not get in with '${typed[*]}'"
}
row "A friend on this network types:"
row "murgolax --join $HOST_IP:47470#$key"
says "let UDP port 47470 through this machine's firewall (e.g. sudo ufw allow 47470/udp)."
case "$MODE" in
  mapped)
    says "The router forwards port 47470 (UPnP)."
    row "A friend elsewhere types:"
    row "murgolax --join $ROUTER_OUT:47470#$key"
    guest_types "$OUTSIDE_NS" "murgolax --join $ROUTER_OUT:"
    echo "PASS: the host's screen showed both join lines whole; '${typed[*]}' got in from outside"
    ;;
  refused)
    says "The router answered but forwards nothing (UPnP: not connected, no outside address; NAT-PMP: result 3, network failure): for a friend elsewhere"
    ! grep -q 'A friend elsewhere types' "$WORK/waiting.txt" || fail "a join line through a refusing router"
    echo "PASS: the host's screen said what the refusing router answered"
    ;;
  none)
    says "No router answered: for a friend elsewhere, forward UDP port 47470 to this machine by hand, or play by code (--lobby)."
    # The router's namespace is on the home network too.
    guest_types "$ROUTER_NS" "murgolax --join $HOST_IP:"
    echo "PASS: the host's screen said no router answered; '${typed[*]}' got in from the home network"
    ;;
  *) echo "unknown mode $MODE" >&2; exit 2 ;;
esac
