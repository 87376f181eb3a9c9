# shellcheck shell=bash
# What the window scripts under bench/ share: the game started in a virtual
# X server (tools/xsession.sh) and its processor time and memory read from
# /proc. Sourced, not run:
#
#   . "$(dirname "${BASH_SOURCE[0]}")/window_lib.sh" || exit 1
#
# shellcheck source=SCRIPTDIR/../tools/xsession.sh
. "$(dirname "${BASH_SOURCE[0]}")/../tools/xsession.sh" || return 1

BENCH_TICKS=$(getconf CLK_TCK)

# bench_init NAME GAME: checks the tools and the game, makes the session's
# WORK directory. Exits the script, saying why, on a failure.
bench_init() {
  xsession_require "$2" Xvfb xdotool || exit 1
  xsession_init "$1"
}

# bench_start GAME [NAME=VALUE...]: starts Xvfb and GAME, with the
# environment settings given, and gives its window the keyboard. Exits the
# script, saying why, on a failure.
bench_start() {
  local game=$1
  shift
  xsession_start_quiet 300 env "$@" "$game" || exit 1
}

# bench_cpu_ticks: the game's processor time so far, user and system, in
# clock ticks.
bench_cpu_ticks() {
  awk '{ print $14 + $15 }' "/proc/$GAME_PID/stat"
}

# bench_now: seconds since the epoch, with nanoseconds.
bench_now() {
  date +%s.%N
}

# bench_cpu_share LABEL TICKS0 TICKS1 T0 T1: prints the share of one core
# that TICKS1 - TICKS0 ticks are of the wall time from T0 to T1.
bench_cpu_share() {
  awk -v l="$1" -v d=$(($3 - $2)) -v hz="$BENCH_TICKS" -v t0="$4" -v t1="$5" \
    'BEGIN { printf "%-34s %6.2f %% of one core\n", l, 100 * d / hz / (t1 - t0) }'
}

# bench_cpu_over LABEL SECONDS: the game's share of one core over the next
# SECONDS.
bench_cpu_over() {
  local a b t0 t1
  a=$(bench_cpu_ticks)
  t0=$(bench_now)
  sleep "$2"
  b=$(bench_cpu_ticks)
  t1=$(bench_now)
  bench_cpu_share "$1" "$a" "$b" "$t0" "$t1"
}

# bench_memory LABEL: the game's resident set now and at its peak.
bench_memory() {
  awk -v l="$1" '/^VmHWM:/ { hwm = $2 } /^VmRSS:/ { rss = $2 }
    END { printf "%-34s peak %6.1f MB, now %6.1f MB (VmHWM, VmRSS)\n", l, hwm / 1024, rss / 1024 }' \
    "/proc/$GAME_PID/status"
}
