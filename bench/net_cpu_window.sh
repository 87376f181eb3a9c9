#!/usr/bin/env bash
# CPU of online play in real windows: a host, a guest and a spectator window
# under one Xvfb on loopback; the host starts a battle and nobody types, or
# (KEYS_PER_SECOND above 0) the guest's window is typed battle keys at that
# rate, moving and firing, for a busy battle. Each process's time on a
# processor (bench_lib.sh's clock) is taken over SECONDS of wall time
# (default 20) as a share of one core, in RUNS fresh sessions (default 3);
# each run is printed, then the median of each window.
#
#   bench/net_cpu_window.sh PATH/TO/murgolax [SECONDS [RUNS [KEYS_PER_SECOND]]]
#
# With LOBBY=PATH/TO/murgolax-lobby in the environment the three play by
# code through a lobby on loopback, over WebRTC.
set -u
# shellcheck source=SCRIPTDIR/net_window_lib.sh
. "$(dirname "${BASH_SOURCE[0]}")/net_window_lib.sh" || exit 1
GAME=${1:?usage: net_cpu_window.sh GAME [SECONDS [RUNS]]}
SPAN=${2:-20}
RUNS=${3:-3}
RATE=${4:-0}

# One session: prints "HOST GUEST SPECTATOR" shares in percent.
measure() {
  net_windows_start netcpu "$GAME"
  "$GAME" --join "${JOIN[@]}" --window 640x480 >"$WORK/guest.log" 2>&1 &
  GUEST=$!
  PIDS+=($GUEST)
  sleep 1.5
  local guest_win
  guest_win=$(xdotool search --name '^MURGOLAX' | grep -vxF "$HOST_WIN" | head -n1)
  "$GAME" --spectate "${JOIN[@]}" --window 640x480 >"$WORK/spectator.log" 2>&1 &
  SPECTATOR=$!
  PIDS+=($SPECTATOR)
  sleep 1.5
  [ -n "$HOST_WIN" ] || { echo "the host's window did not come" >&2; exit 1; }
  xdotool windowfocus --sync "$HOST_WIN"
  xdotool key p
  if [ "$RATE" != 0 ]; then
    xdotool windowfocus --sync "$guest_win"
    (
      gap=$(awk -v r="$RATE" 'BEGIN { printf "%.4f", 1 / r }')
      while :; do
        for key in period space comma space; do
          xdotool key "$key"
          sleep "$gap"
        done
      done
    ) &
    PIDS+=($!)
  fi
  sleep 2
  local p t0 t1 shares=()
  local -A before
  for p in "$HOST" "$GUEST" "$SPECTATOR"; do before[$p]=$(bench_cpu_ns "$p"); done
  t0=$(bench_now_ns)
  sleep "$SPAN"
  t1=$(bench_now_ns)
  for p in "$HOST" "$GUEST" "$SPECTATOR"; do
    kill -0 "$p" 2>/dev/null || { echo "a window ended during the run" >&2; exit 1; }
    shares+=("$(bench_share $(($(bench_cpu_ns "$p") - ${before[$p]})) $((t1 - t0)))")
  done
  echo "${shares[*]}"
}

battle="idle battle"
[ "$RATE" = 0 ] || battle="busy battle (the guest typed $RATE keys a second)"
echo "online play, $battle, host, guest and spectator windows under one Xvfb on loopback:"
echo "time on a processor as a share of one core over ${SPAN} s, ${RUNS} runs"
results=()
for run in $(seq "$RUNS"); do
  line=$( (measure)) || exit 1
  results+=("$line")
  read -r h g w <<<"$line"
  printf "run %d: host %5.2f %%, guest %5.2f %%, spectator %5.2f %%\n" "$run" "$h" "$g" "$w"
done
# column N: the Nth share of every run, one a line.
column() { printf '%s\n' "${results[@]}" | awk -v n="$1" '{ print $n }'; }
printf "median: host %.2f %%, guest %.2f %%, spectator %.2f %% of one core\n" \
  "$(column 1 | bench_median)" "$(column 2 | bench_median)" "$(column 3 | bench_median)"
