# What the online window benchmarks share, sourced after tools/xsession.sh:
# net_windows_start NAME GAME starts Xvfb and a host window on a random UDP
# port, and ends every program in PIDS before the X server on exit.
# Sets PORT, HOST (the host's process) and HOST_WIN (its window).
net_windows_start() {
  xsession_require "$2" Xvfb xdotool || exit 1
  xsession_init "$1"
  PIDS=()
  trap 'xsession_end "${PIDS[@]}"; xsession_cleanup' EXIT
  xsession_start_xvfb "$WORK/xvfb.log" || { echo "Xvfb did not start" >&2; exit 1; }
  PORT=$((30000 + RANDOM % 20000))
  "$2" --host="$PORT" --no-port-mapping --window 640x480 >"$WORK/host.log" 2>&1 &
  HOST=$!
  PIDS+=("$HOST")
  sleep 1.5
  HOST_WIN=$(xdotool search --name '^MURGOLAX$' | head -n1)
}
