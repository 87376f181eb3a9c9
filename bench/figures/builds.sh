#!/usr/bin/env bash
# The two commands' builds for docs/figures.md: the game alone (make run's
# target) and everything (make test's), each from a fresh build directory
# with four jobs: wall time, processor time and the objects compiled.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../.."
bash tools/install-deps time >&2
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
# build DIR CONFIGURE_ARGS TARGET: "wall cpu objects" of the build alone.
build() {
  local dir=$WORK/$1 target=$3
  cmake -S . -B "$dir" $2 >&2
  /usr/bin/time -f "%e %U %S" -o "$WORK/time" cmake --build "$dir" -j 4 ${target:+--target "$target"} >&2
  read -r wall user system <"$WORK/time"
  echo "$wall $(awk -v u="$user" -v s="$system" 'BEGIN { print u + s }') $(find "$dir" -name '*.o' | wc -l)"
}
read -r game_wall game_cpu game_objects < <(build game "-DMURGOLAX_TESTS=OFF -DMURGOLAX_BENCH=OFF" murgolax)
read -r all_wall all_cpu all_objects < <(build all "-DMURGOLAX_TESTS=ON -DMURGOLAX_BENCH=ON" "")
echo "| build | wall time | processor time (user + system) | objects compiled |"
echo "|---|---|---|---|"
printf '| the game (`make run`) | %.1f s | %.0f s | %d |\n' "$game_wall" "$game_cpu" "$game_objects"
printf '| everything (`make test`) | %.1f s | %.0f s | %d |\n' "$all_wall" "$all_cpu" "$all_objects"
