#!/usr/bin/env bash
# The page's online play across a small internet of network namespaces
# (homes_lib.sh): the lobby (serving the page) and coturn in the "internet",
# each page in headless Chromium in a home of its own behind a NAT router.
# Every case ends on every page on the replay tool's screen and reads for
# the host's reads (web/test/online_homes.py).
#
#   page_homes_test.sh CASE LOBBY REPLAY PAGE_DIR [PEER]
#
#   direct   two pages in homes behind cone NATs, which meet through STUN;
#            a spectator's page in a third home
#   relayed  the guest's home behind a symmetric NAT: only TURN joins them
#   drop     the guest's home cut off for 10 s mid-match, then mended
#   move     the guest's machine takes another address mid-match
#   desktop  a desktop host (PEER, murgolax-netplay-peer) plays a match by
#            code from home 1; the page joins by typing the code
#   left     the same desktop leaves mid-battle: the page must say so
set -euo pipefail
CASE=$1
export LOBBY=$2  # homes_lib.sh starts it
REPLAY=$3 PAGE=$4 PEER=${5:-}
HERE=$(cd "$(dirname "$0")" && pwd)
WORK=$(mktemp -d)
# shellcheck source=SCRIPTDIR/netplay_lib.sh
source "$HERE/netplay_lib.sh"
# shellcheck source=SCRIPTDIR/homes_lib.sh
source "$HERE/homes_lib.sh"
cleanup() {
  homes_cleanup
  rm -rf "$WORK"
}
trap cleanup EXIT
command -v chromium-headless-shell >/dev/null || command -v chromium >/dev/null ||
  { echo "SKIP: no Chromium"; exit 77; }
[ -f "$PAGE/index.html" ] || { echo "SKIP: no built page in $PAGE (make web)"; exit 77; }

homes_two "$([ "$CASE" = relayed ] && echo symmetric || echo cone)"
start_lobby lobby --page="$PAGE"
# The routers' commands for the driver: a shell that knows these homes.
cat >"$WORK/homes" <<SH
#!/usr/bin/env bash
WORK='$WORK'
source '$HERE/netplay_lib.sh'
source '$HERE/homes_lib.sh'
HOMES_NS=$HOMES_NS
"\$@"
SH
args=(--lobby-url "$LOBBY_URL" --replay "$REPLAY" --guest-ns "${HOMES_NS}h2")
case $CASE in
  direct)
    home_add 3 cone
    args+=(--host-ns "${HOMES_NS}h1" --spectator-ns "${HOMES_NS}h3")
    ;;
  relayed) args+=(--host-ns "${HOMES_NS}h1" --path relayed) ;;
  drop)
    args+=(--host-ns "${HOMES_NS}h1" --cut "bash $WORK/homes home_cut 2"
      --mend "bash $WORK/homes home_mend 2")
    ;;
  move) args+=(--host-ns "${HOMES_NS}h1" --move "bash $WORK/homes home_move 2") ;;
  desktop | left)
    # A short match (the page plays at the game's own pace, the desktop
    # as fast as it is asked to): a battle, a shot, a quit and the end;
    # or, for "left", the desktop leaves in the middle of the battle.
    keys="p . . space . , q y x n x"
    [ "$CASE" = left ] && keys="p . . space" args+=(--desktop-leaves)
    # The page pairs only with the game's own version.
    version=$("$REPLAY" --version | sed -n '1s/.* //p')
    in_home 1 "$PEER" --host 0 --lobby "$LOBBY_URL" --keys "$keys" \
      --pace-us 2000 --version "$version" --sequence "$WORK/host.seq" >"$WORK/host.out" \
      2>"$WORK/host.err" &
    wait_for_line '^code=' "$WORK/host.out" || fail "the desktop got no code from the lobby"
    args+=(--desktop-code "$(sed -n 's/^code=//p' "$WORK/host.out")"
      --desktop-reads "$WORK/host.seq" --desktop-out "$WORK/host.out")
    ;;
  *) fail "no case $CASE" ;;
esac
python3 -u "$HERE/../../web/test/online_homes.py" "${args[@]}" || { cat "$WORK"/host.out "$WORK"/host.err 2>/dev/null | tail -5; exit 1; }
