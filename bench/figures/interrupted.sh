#!/usr/bin/env bash
# Replays interrupted by a signal, for docs/figures.md: the suite's test of
# them (40 runs writing screenshot after screenshot, each ended by SIGTERM
# or SIGINT at a random moment) run RUNS times (default 40), four copies
# at a time; each finds any temporary file left behind.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../.."
RUNS=${1:-40}
TEST=ReplayOutputTest.InterruptedRunsLeaveNoTemporaryFile
passed=0
for ((i = 0; i < RUNS; i += 4)); do
  for ((j = 0; j < 4 && i + j < RUNS; j++)); do
    build/tests/output_tests --gtest_filter="$TEST" >/dev/null 2>&1 &
  done
  for job in $(jobs -p); do
    if wait "$job"; then passed=$((passed + 1)); fi
  done
done
echo "\`$TEST\`, run $RUNS times, four at a time: $passed of $RUNS runs found no temporary file left behind."
