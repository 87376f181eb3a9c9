#!/usr/bin/env bash
# The page's online figures in docs/figures.md across the namespaces of
# tests/net/homes_lib.sh (root): the lobby (serving the page built by
# `make web`) and coturn in an "internet", the host's and the guest's
# headless Chromium each in a home behind its own router; the guest's router
# lets the two meet (direct) or gives every destination a new port (only
# TURN joins them: relayed), and its line to the internet adds nothing or
# 50 ms each way (wirefilter). web/test/measure_online.py measures in each:
#   - from opening the host's link to the guest's first picture of the match;
#   - the guest's key to the picture that shows it, beside the round trip;
#   - (direct, nothing added) the CPU of each page in an idle online battle.
#
#   bench/page_homes_figures.sh [BUILD_DIR [WEB_BUILD_DIR]]
set -euo pipefail
BUILD=${1:-build}
PAGE=${2:-build-web}
export LOBBY=$BUILD/lobby/murgolax-lobby
MEASURE=$(dirname "$0")/../web/test/measure_online.py
WORK=$(mktemp -d)
# shellcheck source=SCRIPTDIR/../tests/net/netplay_lib.sh
source "$(dirname "$0")/../tests/net/netplay_lib.sh"
# shellcheck source=SCRIPTDIR/../tests/net/homes_lib.sh
source "$(dirname "$0")/../tests/net/homes_lib.sh"
trap 'homes_cleanup; rm -rf "$WORK"' EXIT
[ -f "$PAGE/index.html" ] || fail "no built page in $PAGE (make web)"

for kind in cone symmetric; do
  path=direct
  [ "$kind" = symmetric ] && path=relayed
  for delay in 0 50; do
    homes_two "$kind" "$delay"
    start_lobby lobby --page="$PAGE"
    only=join,key
    [ "$kind$delay" = cone0 ] && only=join,key,cpu
    echo "== $path, ${delay} ms added each way"
    python3 "$MEASURE" --lobby-url "$LOBBY_URL" --host-ns "${HOMES_NS}h1" \
      --guest-ns "${HOMES_NS}h2" --only "$only" | tee "$WORK/figures"
    grep -q "($path," "$WORK/figures" || fail "the path was not $path"
    homes_cleanup
    HOMES=()
  done
done
