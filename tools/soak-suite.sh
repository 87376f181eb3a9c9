#!/usr/bin/env bash
# The whole suite again and again under load, as on a busy two-core CI
# machine: RUNS whole-suite runs (ctest -j 2), two at a time, all of them
# pinned to the same two cores with taskset, so each run has half a
# machine's worth of CPU. A test that waits for a fixed time instead of the
# event it checks fails here sooner or later; one that waits for its event
# does not.
#
#   tools/soak-suite.sh [RUNS [CPUS [BUILD]]]
#     RUNS  whole-suite runs, default 30 (rounded up to an even count)
#     CPUS  the cores, as taskset -c takes them, default 0,1
#     BUILD the build directory (made by `make test`), default build
#
# Prints a line per run (its failures, if any) and one last line:
#   soak: F of N whole-suite runs failed (T test failures: NAME xCOUNT ...), M min
# Each run's ctest output is kept in BUILD/soak/run-N.log. Exits 0 when no run
# failed, 1 otherwise.
set -u
cd "$(dirname "$0")/.." || exit 2
RUNS=${1:-30}
CPUS=${2:-0,1}
BUILD=${3:-build}
[ -f "$BUILD/CTestTestfile.cmake" ] || { echo "soak: no test build in $BUILD (make test first)" >&2; exit 2; }
command -v taskset >/dev/null || { echo "soak: taskset is not installed" >&2; exit 2; }
LOGS="$BUILD/soak"
rm -rf "$LOGS"
mkdir -p "$LOGS"

# run_suite N: one whole-suite run on the cores, its output in run-N.log.
run_suite() {
  taskset -c "$CPUS" ctest --test-dir "$BUILD" -j 2 --output-on-failure --no-tests=error \
    >"$LOGS/run-$1.log" 2>&1
}

# The tests a run's log lists as failed, one a line.
failed_tests() {
  sed -n 's/^[[:space:]]*[0-9]* - \(.*\) (\(Failed\|Timeout\|SEGFAULT\|Subprocess.*\|Exception.*\|Not Run\))$/\1/p' "$1"
}

start=$SECONDS
failed_runs=0
done_runs=0
: >"$LOGS/failures"
for ((round = 0; done_runs < RUNS; round++)); do
  a=$((done_runs + 1)) b=$((done_runs + 2))
  run_suite "$a" &
  pa=$!
  run_suite "$b" &
  pb=$!
  wait "$pa"
  wait "$pb"
  for n in "$a" "$b"; do
    log="$LOGS/run-$n.log"
    tests=$(failed_tests "$log")
    if grep -q '100% tests passed' "$log" && [ -z "$tests" ]; then
      echo "run $n: passed ($(sed -n 's/^Total Test time (real) = *\([0-9.]*\) sec$/\1 s/p' "$log"))"
    else
      failed_runs=$((failed_runs + 1))
      echo "run $n: FAILED: $(echo "$tests" | tr '\n' ' ')"
      [ -n "$tests" ] && echo "$tests" >>"$LOGS/failures"
      [ -z "$tests" ] && echo "(no test named; see $log)" >>"$LOGS/failures"
    fi
  done
  done_runs=$((done_runs + 2))
done
total=$(wc -l <"$LOGS/failures")
summary=$(sort "$LOGS/failures" | uniq -c | sort -rn | awk '{ printf " %s x%d", $2, $1 }')
echo "soak: $failed_runs of $done_runs whole-suite runs failed ($total test failures:${summary:- none}), $(((SECONDS - start + 30) / 60)) min"
[ "$failed_runs" -eq 0 ]
