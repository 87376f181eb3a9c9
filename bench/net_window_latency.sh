#!/usr/bin/env bash
# The guest's key-to-screen time in real windows: a host and a guest window
# under one Xvfb on loopback, the guest's window traced (MURGOLAX_TRACE); the
# guest moves its tank 40 times, and each key's time is taken to the first
# presented frame that differs from the one before the key.
#
#   bench/net_window_latency.sh PATH/TO/murgolax PATH/TO/murgolax-udp-relay [DELAY_MS]
#
# DELAY_MS (default 0) is added each way by the relay.
set -u
# shellcheck source=SCRIPTDIR/../tools/xsession.sh
. "$(dirname "${BASH_SOURCE[0]}")/../tools/xsession.sh" || exit 1
# shellcheck source=SCRIPTDIR/net_window_lib.sh
. "$(dirname "${BASH_SOURCE[0]}")/net_window_lib.sh" || exit 1
GAME=${1:?usage: net_window_latency.sh GAME RELAY [DELAY_MS]}
RELAY=${2:?}
DELAY=${3:-0}
net_windows_start netlatency "$GAME"
"$RELAY" relay --to "$PORT" --delay-min "$DELAY" --delay-max "$DELAY" >"$WORK/relay.out" &
PIDS+=($!)
sleep 0.3
MURGOLAX_TRACE=$WORK/trace "$GAME" --join "127.0.0.1:$(sed -n 's/^port=//p' "$WORK/relay.out")" \
  --window 640x480 >"$WORK/guest.log" 2>&1 &
PIDS+=($!)
sleep 1.5
GUEST_WIN=$(xdotool search --name '^MURGOLAX$' | grep -vxF "$HOST_WIN" | head -n1)
[ -n "$HOST_WIN" ] && [ -n "$GUEST_WIN" ] || { echo "the windows did not come" >&2; exit 1; }
xdotool windowfocus --sync "$HOST_WIN"
xdotool key p
sleep 1
xdotool windowfocus --sync "$GUEST_WIN"
for _ in $(seq 20); do
  xdotool key period
  sleep 0.3
  xdotool key comma
  sleep 0.3
done
sleep 0.5
awk '$1 == "key" && $3 != -1 { k[++nk] = $2 }
     $1 == "present" { p[++np] = $2; c[np] = $4 }
     END {
       j = 1
       for (i = 1; i <= nk; i++) {
         while (j <= np && p[j] < k[i]) j++
         before = j > 1 ? c[j - 1] : ""
         for (m = j; m <= np && c[m] == before; m++) {}
         if (m <= np) printf "%.1f\n", (p[m] - k[i]) / 1e6
       }
     }' "$WORK/trace" | sort -n |
  awk -v d="$DELAY" '{ a[NR] = $1 } END {
    printf "guest key to screen, %d ms added each way: median %.1f ms, max %.1f ms (%d key events)\n",
      d, a[int((NR + 1) / 2)], a[NR], NR }'
