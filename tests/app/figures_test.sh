#!/usr/bin/env bash
# docs/figures.md as tools/figures.sh writes it: each block names a command
# whose scripts are in the tree and ends where it says, every table and
# code block of figures is inside a block (so each figure came from its
# command), and no block is left empty.
#
#   figures_test.sh SOURCE_DIR
set -u
cd "${1:?usage: figures_test.sh SOURCE_DIR}" || exit 1
FILE=docs/figures.md
fail() {
  echo "FAIL: $*"
  exit 1
}
awk '
  /^<!-- figures [a-z0-9-]*: .* -->$/ {
    if (open != "") { print "block " open " has no end before block " $3; bad = 1 }
    open = $3; sub(/:$/, "", open); lines = 0; next
  }
  /^<!-- end figures [a-z0-9-]* -->$/ {
    if ($4 != open) { print "end of block " $4 " where " open " is open"; bad = 1 }
    if (lines == 0) { print "block " open " is empty: run tools/figures.sh " open; bad = 1 }
    open = ""; next
  }
  open != "" { lines++ }
  open == "" && (/^\|/ || /^    [^ ]/) { print "line " NR " is a figure outside any block: " $0; bad = 1 }
  END {
    if (open != "") { print "block " open " never ends"; bad = 1 }
    exit bad
  }' "$FILE" || fail "$FILE is not as tools/figures.sh writes it"
blocks=$(bash tools/figures.sh --list) || fail "tools/figures.sh --list failed"
[ -n "$blocks" ] || fail "no blocks"
while read -r name command; do
  for word in $command; do
    case $word in
      bench/*.sh | tools/*.sh | tests/*.sh | bench/figures/*.sh)
        [ -f "$word" ] || fail "block $name runs $word, which is not in the tree" ;;
    esac
  done
done <<<"$blocks"
echo "PASS: $(wc -l <<<"$blocks") blocks"
