# shellcheck shell=bash
# What the online window benchmarks share, with window_lib.sh's:
# net_windows_start NAME GAME starts Xvfb and a host window on a free UDP
# port, and ends every program in PIDS before the X server on exit.
# Sets PORT, HOST (the host's process) and HOST_WIN (its window). With
# LOBBY (murgolax-lobby's path) in the environment the host opens a room on
# a lobby on loopback too, and JOIN holds what a guest's command line adds to
# join it by code (else by address).
#
# shellcheck source=SCRIPTDIR/window_lib.sh
. "$(dirname "${BASH_SOURCE[0]}")/window_lib.sh" || return 1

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
    for _ in $(seq 100); do
      grep -q 'serving on port' "$WORK/lobby.log" && break
      sleep 0.05
    done
    lobby=(--lobby="http://127.0.0.1:$(sed -n 's/.*serving on port \([0-9]*\).*/\1/p' "$WORK/lobby.log")/")
  fi
  "$2" --host="$PORT" --no-port-mapping "${lobby[@]}" --window 640x480 >"$WORK/host.log" 2>&1 &
  HOST=$!
  PIDS+=("$HOST")
  sleep 1.5
  HOST_WIN=$(xdotool search --name '^MURGOLAX$' | head -n1)
  if [ -n "${LOBBY:-}" ]; then
    JOIN=("$(sed -n 's/^murgolax: room \([^ ]*\) .*/\1/p' "$WORK/host.log")" "${lobby[@]}")
  fi
}
