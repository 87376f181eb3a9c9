# shellcheck shell=bash
# What the online window benchmarks share, with window_lib.sh's:
# net_windows_start NAME GAME starts Xvfb and a host window on a free UDP
# port, and ends every program in PIDS before the X server on exit.
# Sets PORT, HOST (the host's process) and HOST_WIN (its window). With
# LOBBY (murgolax-lobby's path) in the environment the host opens a room on
# a lobby on loopback too, and JOIN holds what a guest's command line adds to
# join it over WebRTC: the room's link without its direct key, since on one
# machine a guest by code reaches the host's ENet (else by address).
#
# shellcheck source=SCRIPTDIR/window_lib.sh
. "$(dirname "${BASH_SOURCE[0]}")/window_lib.sh" || return 1

# guest_moves HOST_WIN GUEST_WIN KEYS: the host starts the battle (p), then
# the guest moves its tank KEYS times, right and left, 0.3 s apart.
guest_moves() {
  xdotool windowfocus --sync "$1"
  xdotool key p
  sleep 1
  xdotool windowfocus --sync "$2"
  for _ in $(seq $(($3 / 2))); do
    xdotool key period
    sleep 0.3
    xdotool key comma
    sleep 0.3
  done
  sleep 0.5
}

# key_to_pixel TRACE: from a window's timing trace (MURGOLAX_TRACE), the
# frame period, then for each key the time from the window taking it to the
# first presented frame that differs from the one before the key, in ms.
key_to_pixel() {
  awk '$1 == "start" { printf "%.1f\n", $3 / 1e6 }
       $1 == "key" && $3 != -1 { k[++nk] = $2 }
       $1 == "present" { p[++np] = $2; c[np] = $4 }
       END {
         j = 1
         for (i = 1; i <= nk; i++) {
           while (j <= np && p[j] < k[i]) j++
           before = j > 1 ? c[j - 1] : ""
           for (m = j; m <= np && c[m] == before; m++) {}
           if (m <= np) printf "%.1f\n", (p[m] - k[i]) / 1e6
         }
       }' "$1"
}

# summary LABEL < TIMES: median and maximum.
summary() {
  sort -g | awk -v l="$1" "$BENCH_MEDIAN_AWK"' { a[NR] = $1 } END {
    printf "%s: median %.1f ms, max %.1f ms (%d keys)", l, median(a, NR), a[NR], NR }'
}

net_windows_start() {
  xsession_require "$2" Xvfb xdotool || exit 1
  xsession_init "$1"
  PIDS=()
  trap 'xsession_end "${PIDS[@]}"; xsession_cleanup' EXIT
  xsession_start_xvfb "$WORK/xvfb.log" || { echo "Xvfb did not start" >&2; exit 1; }
  PORT=$(free_udp_port) || { echo "no free UDP port" >&2; exit 1; }
  local lobby=()
  JOIN=("127.0.0.1:$PORT")
  if [ -n "${LOBBY:-}" ]; then
    "$LOBBY" --port=0 --bind=127.0.0.1 >"$WORK/lobby.log" 2>&1 &
    PIDS+=($!)
    wait_for_line 'serving on port' "$WORK/lobby.log" 5 || true
    lobby=(--lobby="http://127.0.0.1:$(sed -n 's/.*serving on port \([0-9]*\).*/\1/p' "$WORK/lobby.log")/")
  fi
  "$2" --host="$PORT" --no-port-mapping "${lobby[@]}" --window 640x480 >"$WORK/host.log" 2>&1 &
  HOST=$!
  PIDS+=("$HOST")
  sleep 1.5
  HOST_WIN=$(xdotool search --name '^MURGOLAX$' | head -n1)
  if [ -n "${LOBBY:-}" ]; then
    local link
    link=$(grep '^http.*#join=.*&key=' "$WORK/host.log" | head -n 1)
    JOIN=("${link%%&direct=*}")
  fi
}
