#!/usr/bin/env bash
# CPU of online play in real windows: a host, a guest and a watcher window
# under one Xvfb on loopback; the host starts a battle, nobody types, and
# each process's CPU time (user + system, /proc/PID/stat) is taken over
# 5 s, as a share of one core.
#
#   bench/net_cpu_window.sh PATH/TO/murgolax
set -u
# shellcheck source=SCRIPTDIR/../tools/xsession.sh
. "$(dirname "${BASH_SOURCE[0]}")/../tools/xsession.sh" || exit 1
# shellcheck source=SCRIPTDIR/net_window_lib.sh
. "$(dirname "${BASH_SOURCE[0]}")/net_window_lib.sh" || exit 1
GAME=${1:?usage: net_cpu_window.sh GAME}
net_windows_start netcpu "$GAME"
"$GAME" --join "127.0.0.1:$PORT" --window 640x480 >"$WORK/guest.log" 2>&1 &
GUEST=$!
PIDS+=($GUEST)
sleep 1.5
"$GAME" --spectate "127.0.0.1:$PORT" --window 640x480 >"$WORK/watcher.log" 2>&1 &
WATCHER=$!
PIDS+=($WATCHER)
sleep 1.5
[ -n "$HOST_WIN" ] || { echo "the host's window did not come" >&2; exit 1; }
xdotool windowfocus --sync "$HOST_WIN"
xdotool key p
sleep 2

ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
hz=$(getconf CLK_TCK)
declare -A before
for p in "$HOST" "$GUEST" "$WATCHER"; do before[$p]=$(ticks "$p"); done
sleep 5
for name in host guest watcher; do
  case $name in host) p=$HOST ;; guest) p=$GUEST ;; watcher) p=$WATCHER ;; esac
  used=$(($(ticks "$p") - ${before[$p]}))
  awk -v t="$used" -v hz="$hz" -v n="$name" 'BEGIN { printf "%s: %.1f %% of a core in an idle battle\n", n, 100 * t / hz / 5 }'
done
