#!/usr/bin/env bash
# Size and encoding time of the replay tool's animated GIFs:
#
#   bench/gif_bench.sh [PATH/TO/murgolax-replay] [RUNS]
#
# A whole five-round match (docs/match.keys: both tanks to one edge, a shot,
# both to the other edge, a shot, until five rounds are played, then the
# closing screen), and a clip of its first 10 seconds of battle on the
# virtual clock. The tool runs on one core (it has one thread); each time is
# the best of RUNS (default 5) runs, with and without --gif, so that the
# difference is what the GIF costs.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

REPLAY=${1:-build/app/murgolax-replay}
RUNS=${2:-5}
KEYS=docs/match.keys
OUT=$(mktemp -d)
trap 'rm -rf "$OUT"' EXIT

# best_ms ARGS...: the shortest wall-clock time of RUNS runs, in ms.
best_ms() {
  local best="" t0 t1 ms
  for ((i = 0; i < RUNS; i++)); do
    t0=$(date +%s%N)
    taskset -c 0 "$REPLAY" --keys-file "$KEYS" "$@" >/dev/null
    t1=$(date +%s%N)
    ms=$(((t1 - t0) / 1000000))
    if [ -z "$best" ] || [ "$ms" -lt "$best" ]; then best=$ms; fi
  done
  echo "$best"
}

# report LABEL FILE ARGS...: size, frames, virtual length and times of one GIF.
report() {
  local label=$1 file=$2
  shift 2
  local summary with without
  summary=$("$REPLAY" --keys-file "$KEYS" --gif "$file" "$@" | sed -n 's/^gif //p')
  with=$(best_ms --gif "$file" "$@")
  without=$(best_ms)
  printf '%-34s %9d bytes  %s  %5d ms with the GIF, %4d ms without\n' \
    "$label" "$(stat -c %s "$file")" "$summary" "$with" "$without"
}

report "whole match" "$OUT/match.gif"
report "whole match, --gif-scale 2" "$OUT/match2.gif" --gif-scale 2
report "whole match, 2 and 4:3" "$OUT/match43.gif" --gif-scale 2 --gif-aspect 4:3

# The battle begins at read 2 (read 1 takes the "p"); the clip ends at the
# first read, in steps of 50, that lies 10 virtual seconds or more after it.
to=2
while :; do
  to=$((to + 50))
  seconds=$("$REPLAY" --keys-file "$KEYS" --gif "$OUT/clip.gif" --from-read 2 --to-read "$to" |
    sed -n 's/^gif .*seconds=\([0-9.]*\).*/\1/p')
  awk -v s="$seconds" 'BEGIN { exit !(s >= 10) }' && break
done
report "10 s battle clip (reads 2-$to)" "$OUT/clip.gif" --from-read 2 --to-read "$to"
