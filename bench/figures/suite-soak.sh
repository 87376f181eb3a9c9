#!/usr/bin/env bash
# The suite under load, for docs/figures.md: tools/soak-suite.sh's lines as
# a code block, whether or not a run failed (a failure is the figure then);
# only a soak that could not run at all leaves its block as it was.
#
#   bench/figures/suite-soak.sh RUNS [CPUS [BUILD]]
set -uo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../.." || exit 2
OUT=$(mktemp)
trap 'rm -f "$OUT"' EXIT
bash tools/soak-suite.sh "$@" >"$OUT"
status=$?
[ "$status" -le 1 ] || exit "$status"
echo "    \$ tools/soak-suite.sh $*"
sed 's/^/    /' "$OUT"
