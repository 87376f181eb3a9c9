#!/usr/bin/env bash
# The display's benchmarks for docs/figures.md, as a Markdown table: the
# median of five repetitions of each, on one core, in a Release build of
# its own (build-rel), against a memset of the screen where the targets
# are set that way.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../.."
BUILD=${1:-build-rel}
cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DMURGOLAX_TESTS=OFF -DMURGOLAX_BENCH=ON >&2
cmake --build "$BUILD" -j "${JOBS:-4}" --target murgolax_bench >&2
JSON=$(mktemp)
trap 'rm -f "$JSON"' EXIT
taskset -c "${FIGURES_CPU:-2}" "$BUILD/bench/murgolax_bench" --benchmark_repetitions=5 \
  --benchmark_report_aggregates_only=true --benchmark_format=json \
  --benchmark_filter='^(Memset|FullScreenFilledBox|Clear|FloodFillWholeScreen|FloodFillBarrier|ExplosionEllipses|XorPutTankImage|TitleHullMacroStrings|StatusLinePrint|BattlefieldGeneration|WholeMatchReplay)$' \
  >"$JSON"
python3 - "$JSON" <<'PY'
import json, sys
runs = json.load(open(sys.argv[1]))["benchmarks"]
median = {r["run_name"]: r["real_time"] * {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1}[r["time_unit"]]
          for r in runs if r.get("aggregate_name") == "median"}
rows = [  # name, what, target against the memset (times), target in seconds
    ("Memset", "memset of the 640×350 buffer", None, None),
    ("FullScreenFilledBox", "full-screen filled box", 2, None),
    ("Clear", "clear the screen", 2, None),
    ("FloodFillWholeScreen", "flood fill of the whole screen", 10, None),
    ("FloodFillBarrier", "flood fill of a barrier", None, None),
    ("ExplosionEllipses", "the explosion's 18 ellipses", None, None),
    ("XorPutTankImage", "exclusive-or put of a tank image", None, None),
    ("TitleHullMacroStrings", "the title tank's hull macro strings", None, None),
    ("StatusLinePrint", "the status line print", None, None),
    ("BattlefieldGeneration", "one battlefield generation", None, None),
    ("WholeMatchReplay", "a whole five-round match on the virtual clock", None, 0.050),
]
def shown(seconds):
    for unit, scale in (("s", 1), ("ms", 1e-3), ("µs", 1e-6), ("ns", 1e-9)):
        if seconds >= scale:
            value = seconds / scale
            return f"{value:.2g} {unit}" if value < 10 else f"{value:.0f} {unit}"
    return f"{seconds * 1e9:.2g} ns"
memset = median["Memset"]
print("| benchmark | median | against a memset of the screen |")
print("|---|---|---|")
for name, what, times, seconds in rows:
    t = median[name]
    against = "1" if name == "Memset" else f"{t / memset:.2f}×" if times else ""
    if times:
        against += f" (target {times}×)"
    if seconds:
        against = f"target {shown(seconds)}"
    print(f"| {what} | {shown(t)} | {against} |")
PY
