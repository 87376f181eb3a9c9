#!/usr/bin/env bash
# Inputs per second of each fuzz target for docs/figures.md: one worker on
# one core for SECONDS (default 60) from the seed corpus, in the CI fuzz
# build (make fuzz-build).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../.."
SECONDS_EACH=${1:-60}
make fuzz-build >&2
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
echo "| target | inputs/s | inputs run | goal |"
echo "|---|---|---|---|"
for target in fuzz_macro fuzz_fill_ellipse fuzz_print fuzz_game; do
  mkdir -p "$WORK/$target"
  taskset -c "${FIGURES_CPU:-2}" "build-fuzz/fuzz/$target" -max_total_time="$SECONDS_EACH" \
    -print_final_stats=1 "$WORK/$target" "fuzz/corpus/$target" 2>"$WORK/$target.log" >&2
  per_second=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$WORK/$target.log")
  inputs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$WORK/$target.log")
  goal=2,000
  [ "$target" = fuzz_game ] && goal=300
  echo "| \`$target\` | $per_second | $inputs | $goal |"
done
