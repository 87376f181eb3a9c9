#!/usr/bin/env bash
# Measures the figures of docs/figures.md again and writes them in: every
# figure of the README and docs/ comes from a command there, so none goes
# stale unseen. In docs/figures.md a block
#
#   <!-- figures NAME: COMMAND -->
#   ... what COMMAND printed ...
#   <!-- end figures NAME -->
#
# is filled with what COMMAND (run with bash from the top of the tree)
# prints on standard output: Markdown, a table or a code block. The prose
# around the blocks says what they measure and is left as it is.
#
#   tools/figures.sh            every block, in order (the long ones too:
#                               about an hour on the shared machine)
#   tools/figures.sh NAME...    only those blocks; the others stay as they are
#   tools/figures.sh --list     the blocks and their commands
#
# Each block's command and time go to standard error as it runs. A command
# that fails leaves its block as it was, and the script ends with status 1
# naming it; the file is rewritten with what did succeed. `make test` must
# have built build/ first; the blocks that need another build (a Release
# one, the page) make it themselves.
set -uo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.." || exit 2
FILE=docs/figures.md
[ -f "$FILE" ] || { echo "figures: no $FILE" >&2; exit 2; }

# The blocks: "NAME<TAB>COMMAND" a line.
blocks() {
  sed -n 's/^<!-- figures \([a-z0-9-]*\): \(.*\) -->$/\1\t\2/p' "$FILE"
}

if [ "${1:-}" = "--list" ]; then
  blocks | awk -F '\t' '{ printf "%-16s %s\n", $1, $2 }'
  exit 0
fi

# wanted NAME [NAMES...]: whether NAME is to be measured (every block when
# no names are given).
wanted() {
  local name=$1 w
  shift
  [ $# -eq 0 ] && return 0
  for w in "$@"; do [ "$w" = "$name" ] && return 0; done
  return 1
}

OUT=$(mktemp -d "${TMPDIR:-/tmp}/murgolax-figures.XXXXXX")
trap 'rm -rf "$OUT"' EXIT
failed=()
found=()
while IFS=$'\t' read -r name command; do
  found+=("$name")
  wanted "$name" "$@" || continue
  echo "figures: $name: $command" >&2
  start=$SECONDS
  if bash -c "$command" >"$OUT/$name" 2>"$OUT/$name.err" </dev/null && [ -s "$OUT/$name" ]; then
    echo "figures: $name: $((SECONDS - start)) s" >&2
  else
    echo "figures: $name FAILED after $((SECONDS - start)) s; its block stays as it was:" >&2
    tail -n 5 "$OUT/$name.err" >&2
    rm -f "$OUT/$name"
    failed+=("$name")
  fi
done < <(blocks)

for name in "$@"; do
  [[ " ${found[*]} " == *" $name "* ]] || { echo "figures: no block named $name" >&2; failed+=("$name"); }
done

# The file again, each measured block's lines replaced.
awk -v dir="$OUT" '
  /^<!-- figures [a-z0-9-]*: .* -->$/ {
    print
    name = $3
    sub(/:$/, "", name)
    file = dir "/" name
    if ((getline line < file) > 0) {
      fresh = 1
      print line
      while ((getline line < file) > 0) print line
      close(file)
    } else {
      fresh = 0
    }
    skipping = fresh
    next
  }
  /^<!-- end figures [a-z0-9-]* -->$/ { skipping = 0 }
  !skipping { print }
' "$FILE" >"$OUT/figures.md" && cp "$OUT/figures.md" "$FILE"

if [ ${#failed[@]} -gt 0 ]; then
  echo "figures: not measured: ${failed[*]}" >&2
  exit 1
fi
echo "figures: $FILE rewritten" >&2
