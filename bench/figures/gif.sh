#!/usr/bin/env bash
# The replay tool's animated GIFs for docs/figures.md, as a Markdown table:
# bench/gif_bench.sh's sizes, frames and best times of 5 runs on one core.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../.."
bash bench/gif_bench.sh "${1:-build/app/murgolax-replay}" 5 | awk '
  function size(bytes) {
    return bytes >= 1e6 ? sprintf("%.2f MB", bytes / 1e6) : sprintf("%.0f KB", bytes / 1e3)
  }
  BEGIN {
    print "| GIF | size | frames | time | the replay alone | target |"
    print "|---|---|---|---|---|---|"
  }
  {
    match($0, /[0-9]+ bytes/); bytes = substr($0, RSTART, RLENGTH - 6) + 0
    label = substr($0, 1, RSTART - 1); sub(/ +$/, "", label)
    match($0, /frames=[0-9]+/); frames = substr($0, RSTART + 7, RLENGTH - 7)
    match($0, /seconds=[0-9.]+/); seconds = substr($0, RSTART + 8, RLENGTH - 8)
    match($0, /[0-9]+ ms with/); with = substr($0, RSTART, RLENGTH - 5)
    match($0, /[0-9]+ ms without/); without = substr($0, RSTART, RLENGTH - 8)
    target = ""
    if (NR == 1) target = "under 2 MB, under 2 s"
    if (label ~ /clip/) target = "under 300 KB"
    printf "| %s, %s s | %s | %s | %s | %s | %s |\n", label, seconds, size(bytes), frames, with, without, target
  }'
