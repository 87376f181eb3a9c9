#!/usr/bin/env bash
# The soak run's figures for docs/figures.md: a million random keys through
# the whole game headless, and what the run itself costs (wall time and
# peak resident memory of make test's build).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../.."
bash tools/install-deps time >&2
SOAK=${1:-build/tests/murgolax-soak}
OUT=$(mktemp)
trap 'rm -f "$OUT" "$OUT.time"' EXIT
/usr/bin/time -f "%e %M" -o "$OUT.time" "$SOAK" --keys 1000000 >"$OUT"
read -r seconds kilobytes <"$OUT.time"
echo "    $SOAK --keys 1000000"
echo
sed 's/^/    /' "$OUT"
echo
printf 'It takes %s s of wall time and %.1f MB resident (`/usr/bin/time -f "%%e %%M"`\n' \
  "$seconds" "$(awk -v k="$kilobytes" 'BEGIN { print k / 1024 }')"
echo "around it, \`make test\`'s build with g++ $(g++ -dumpfullversion); the stack depth is that"
echo "build's)."
