#!/usr/bin/env bash
# CPU of online play in real windows: a host, a guest and a spectator window
# under one Xvfb on loopback; the host starts a battle and nobody types.
# Each process's time on a processor (all its threads, to the nanosecond,
# from /proc/PID/task/*/schedstat) is taken over SECONDS of wall time
# (default 20) as a share of one core, in RUNS fresh sessions (default 3);
# each run is printed, then the median of each window.
#
#   bench/net_cpu_window.sh PATH/TO/murgolax [SECONDS [RUNS]]
set -u
# shellcheck source=SCRIPTDIR/../tools/xsession.sh
. "$(dirname "${BASH_SOURCE[0]}")/../tools/xsession.sh" || exit 1
# shellcheck source=SCRIPTDIR/net_window_lib.sh
. "$(dirname "${BASH_SOURCE[0]}")/net_window_lib.sh" || exit 1
GAME=${1:?usage: net_cpu_window.sh GAME [SECONDS [RUNS]]}
SPAN=${2:-20}
RUNS=${3:-3}

# cpu_ns PID: the process's time on a processor so far, in nanoseconds.
cpu_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ t += $1 } END { print t + 0 }'; }
now_ns() { date +%s%N; }

# One session: prints "HOST GUEST SPECTATOR" shares in percent.
measure() {
  net_windows_start netcpu "$GAME"
  "$GAME" --join "127.0.0.1:$PORT" --window 640x480 >"$WORK/guest.log" 2>&1 &
  GUEST=$!
  PIDS+=($GUEST)
  sleep 1.5
  "$GAME" --spectate "127.0.0.1:$PORT" --window 640x480 >"$WORK/spectator.log" 2>&1 &
  SPECTATOR=$!
  PIDS+=($SPECTATOR)
  sleep 1.5
  [ -n "$HOST_WIN" ] || { echo "the host's window did not come" >&2; exit 1; }
  xdotool windowfocus --sync "$HOST_WIN"
  xdotool key p
  sleep 2
  local p t0 t1 shares=()
  local -A before
  for p in "$HOST" "$GUEST" "$SPECTATOR"; do before[$p]=$(cpu_ns "$p"); done
  t0=$(now_ns)
  sleep "$SPAN"
  t1=$(now_ns)
  for p in "$HOST" "$GUEST" "$SPECTATOR"; do
    kill -0 "$p" 2>/dev/null || { echo "a window ended during the run" >&2; exit 1; }
    shares+=("$(awk -v d=$(($(cpu_ns "$p") - ${before[$p]})) -v t=$((t1 - t0)) \
      'BEGIN { printf "%.2f", 100 * d / t }')")
  done
  echo "${shares[*]}"
}

echo "online play, idle battle, host, guest and spectator windows under one Xvfb on loopback:"
echo "time on a processor as a share of one core over ${SPAN} s, ${RUNS} runs"
results=()
for run in $(seq "$RUNS"); do
  line=$( (measure)) || exit 1
  results+=("$line")
  read -r h g w <<<"$line"
  printf "run %d: host %5.2f %%, guest %5.2f %%, spectator %5.2f %%\n" "$run" "$h" "$g" "$w"
done
median() { sort -n | awk '{ a[NR] = $1 } END { printf "%.2f", NR % 2 ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2 }'; }
printf "median: host %s %%, guest %s %%, spectator %s %% of one core\n" \
  "$(printf '%s\n' "${results[@]}" | awk '{ print $1 }' | median)" \
  "$(printf '%s\n' "${results[@]}" | awk '{ print $2 }' | median)" \
  "$(printf '%s\n' "${results[@]}" | awk '{ print $3 }' | median)"
