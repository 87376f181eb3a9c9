#!/usr/bin/env bash
# A figures block that is a command's own output: the command line, then
# what it printed on standard output, as a Markdown code block.
#
#   bench/figures/run.sh COMMAND [ARGUMENT...]
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../.."
OUT=$(mktemp)
trap 'rm -f "$OUT"' EXIT
"$@" >"$OUT"
echo "    \$ $*"
sed 's/^/    /' "$OUT"
