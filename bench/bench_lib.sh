# shellcheck shell=bash
# What the benchmark scripts share: one clock for processor time, one
# median, the memory a program holds. Sourced, not run:
#
#   . "$(dirname "${BASH_SOURCE[0]}")/bench_lib.sh" || exit 1
#
# Processor time is the time the kernel counts a program's threads on a
# processor, to the nanosecond (/proc/PID/task/*/schedstat), user and system
# alike, summed over the threads alive at the reading: a share is taken
# between two readings while the same threads run (the game's live as long
# as it does). Wall time is the clock's, to the nanosecond.
#
# The median of an odd count of values is the middle one; of an even count,
# the mean of the middle two.

# bench_cpu_ns PID: the processor time of PID so far, in nanoseconds.
bench_cpu_ns() {
  cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ t += $1 } END { printf "%.0f\n", t }'
}

# bench_now_ns: the wall clock, in nanoseconds.
bench_now_ns() {
  date +%s%N
}

# bench_share CPU_NS WALL_NS: CPU_NS of processor time as a percentage of one
# core over WALL_NS of wall time, with two decimals.
bench_share() {
  awk -v d="$1" -v t="$2" 'BEGIN { printf "%.2f\n", 100 * d / t }'
}

# bench_cpu_share LABEL CPU0 CPU1 T0 T1: prints the share of one core that
# the processor time from CPU0 to CPU1 is of the wall time from T0 to T1
# (all four in nanoseconds).
bench_cpu_share() {
  printf "%-34s %6.2f %% of one core\n" "$1" "$(bench_share $(($3 - $2)) $(($5 - $4)))"
}

# bench_cpu_over LABEL SECONDS: the game's share of one core over the next
# SECONDS.
bench_cpu_over() {
  local a b t0 t1
  a=$(bench_cpu_ns "$GAME_PID")
  t0=$(bench_now_ns)
  sleep "$2"
  b=$(bench_cpu_ns "$GAME_PID")
  t1=$(bench_now_ns)
  bench_cpu_share "$1" "$a" "$b" "$t0" "$t1"
}

# The median as an awk function, for awk programs that hold values sorted
# in v[1] to v[n]: awk "$BENCH_MEDIAN_AWK"' PROGRAM'.
BENCH_MEDIAN_AWK='function median(v, n) { return n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2 }'

# bench_median: the median of the numbers on standard input, one a line.
bench_median() {
  sort -g | awk "$BENCH_MEDIAN_AWK"' { v[NR] = $1 } END { if (NR) print median(v, NR) }'
}

# bench_memory LABEL: the game's resident set now and at its peak.
bench_memory() {
  awk -v l="$1" '/^VmHWM:/ { hwm = $2 } /^VmRSS:/ { rss = $2 }
    END { printf "%-34s peak %6.1f MB, now %6.1f MB (VmHWM, VmRSS)\n", l, hwm / 1024, rss / 1024 }' \
    "/proc/$GAME_PID/status"
}
