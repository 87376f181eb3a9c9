#!/bin/bash
# A fuzzing campaign: the display targets and the whole-game target at once,
# each with its own libFuzzer workers sharing one corpus, started from the
# seed corpus. Prints for each target the inputs run, the inputs per second
# of one worker, the coverage reached and the faults found.
#
#   make fuzz-build
#   bash bench/fuzz_campaign.sh [SECONDS [WORKERS [TARGETS...]]]
#
# SECONDS (600) is the run time of each worker; WORKERS (2) per target. The
# targets run side by side, so the campaign takes SECONDS and WORKERS times
# the number of targets cores. Corpora, logs and any crash files are kept in
# build-fuzz/campaign/TARGET/.
set -euo pipefail

seconds=${1:-600}
workers=${2:-2}
shift $(($# < 2 ? $# : 2))
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(fuzz_macro fuzz_fill_ellipse fuzz_print fuzz_game)
root=$(cd "$(dirname "$0")/.." && pwd)

for t in "${targets[@]}"; do
  [ -x "$root/build-fuzz/fuzz/$t" ] || { echo "fuzz_campaign: no build-fuzz/fuzz/$t (make fuzz-build)" >&2; exit 1; }
done

pids=()
for t in "${targets[@]}"; do
  dir=$root/build-fuzz/campaign/$t
  rm -rf "$dir"
  mkdir -p "$dir/corpus"
  (cd "$dir" && "$root/build-fuzz/fuzz/$t" -jobs="$workers" -workers="$workers" \
     -max_total_time="$seconds" -print_final_stats=1 corpus "$root/fuzz/corpus/$t" \
     >run.log 2>&1) &
  pids+=($!)
done
for p in "${pids[@]}"; do wait "$p" || true; done

printf '%-18s %12s %16s %6s %6s %7s\n' target inputs "inputs/s/worker" cov ft faults
for t in "${targets[@]}"; do
  dir=$root/build-fuzz/campaign/$t
  inputs=0
  rate=0
  cov=0
  ft=0
  for log in "$dir"/fuzz-*.log; do
    n=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    r=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
    inputs=$((inputs + ${n:-0}))
    rate=$((rate + ${r:-0}))
    # The coverage a worker reached at its end, over the shared corpus.
    last=$(grep -E '^#[0-9]+.* cov: ' "$log" | tail -1)
    c=$(echo "$last" | sed -n 's/.* cov: \([0-9]*\).*/\1/p')
    f=$(echo "$last" | sed -n 's/.* ft: \([0-9]*\).*/\1/p')
    [ "${c:-0}" -gt "$cov" ] && cov=$c
    [ "${f:-0}" -gt "$ft" ] && ft=$f
  done
  faults=$(find "$dir" -maxdepth 1 \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' \
    -o -name 'oom-*' \) | wc -l)
  printf '%-18s %12s %16s %6s %6s %7s\n' "$t" "$inputs" $((rate / workers)) "$cov" "$ft" "$faults"
done
