#!/usr/bin/env bash
# The include check: no include, quoted or angled, names a path with a `.`,
# `..` or empty segment (`a/../b.h`, `./a.h`, `a//b.h`, `/usr/a.h`). Such a
# path climbs out of the include root it is found through, or names the file
# beside the one that includes it, and so past the layer rules.
#
#   include_check.sh PATH... [-- COMMAND...]
#
# A PATH is a file, or a folder whose C and C++ sources are all read (build
# folders, those with a CMakeCache.txt, passed over). Prints each such
# include as FILE:LINE and exits 1; when there is none, runs COMMAND if given
# (exit status its own), else says how many files were read.
set -u
paths=()
while [ $# -gt 0 ] && [ "$1" != -- ]; do
  paths+=("$1")
  shift
done
[ "${1:-}" = -- ] && shift
[ ${#paths[@]} -gt 0 ] || { echo "usage: include_check.sh PATH... [-- COMMAND...]" >&2; exit 2; }

# sources PATH: the sources under PATH, one a line.
sources() {
  if [ -f "$1" ]; then
    echo "$1"
    return
  fi
  local dir
  find "$1" -mindepth 1 -maxdepth 1 -type d ! -name '.*' | sort | while read -r dir; do
    [ -e "$dir/CMakeCache.txt" ] || sources "$dir"
  done
  find "$1" -mindepth 1 -maxdepth 1 -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.cc' \
    -o -name '*.hpp' -o -name '*.c' \) | sort
}

list=$(for p in "${paths[@]}"; do sources "$p"; done)
[ -n "$list" ] || { echo "no sources under ${paths[*]}" >&2; exit 2; }
# shellcheck disable=SC2016  # awk's program
bad=$(tr '\n' '\0' <<<"$list" | xargs -0 awk '
  /^[ \t]*#[ \t]*include[ \t]*["<]/ {
    path = $0
    sub(/^[ \t]*#[ \t]*include[ \t]*["<]/, "", path)
    sub(/[">].*$/, "", path)
    n = split(path, segment, "/")
    for (i = 1; i <= n; i++) {
      if (segment[i] == "." || segment[i] == ".." || segment[i] == "") {
        printf "%s:%d: include \"%s\" has a . or .. or empty segment\n", FILENAME, FNR, path
        break
      }
    }
  }')
if [ -n "$bad" ]; then
  echo "$bad"
  exit 1
fi
[ $# -gt 0 ] && exec "$@"
echo "no include with a . or .. or empty segment in $(wc -l <<<"$list") files"
