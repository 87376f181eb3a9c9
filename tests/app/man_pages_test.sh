#!/usr/bin/env bash
# The manual pages: installed by `cmake --install`, readable by man without
# warnings, naming every option that the programs' --help lists, and giving
# each exit status a paragraph of its own.
#
#   man_pages_test.sh BUILD_DIR MURGOLAX MURGOLAX_REPLAY MURGOLAX_LOBBY
set -u
BUILD=${1:?usage: man_pages_test.sh BUILD_DIR MURGOLAX MURGOLAX_REPLAY MURGOLAX_LOBBY}
GAME=$2
REPLAY=$3
LOBBY=$4
WORK=$(mktemp -d "${TMPDIR:-/tmp}/murgolax-man.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
# shellcheck source=SCRIPTDIR/../../tools/script_lib.sh
. "$(dirname "${BASH_SOURCE[0]}")/../../tools/script_lib.sh" || exit 1

cmake --install "$BUILD" --prefix "$WORK/prefix" >/dev/null || fail "cmake --install failed"
for page in man6/murgolax.6.gz man1/murgolax-replay.1.gz man1/murgolax-lobby.1.gz; do
  [ -s "$WORK/prefix/share/man/$page" ] || fail "share/man/$page is not installed"
done

# check PAGE PROGRAM: every --option of PROGRAM's --help is in PAGE, one
# whose value may be left out shown as --option[=VALUE] in both.
check() {
  local page=$1 program=$2 text option
  text=$(gzip -dc "$page" | sed 's/\\-/-/g')
  if command -v man >/dev/null 2>&1; then
    warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "$page: $warnings"
  fi
  for option in $("$program" --help | grep -o -- '--[a-z][a-z-]*' | sort -u); do
    grep -q -- "$option" <<<"$text" || fail "$page does not describe $option"
  done
  for option in $("$program" --help | grep -o -- '--[a-z][a-z-]*\[=' | sed 's/\[=$//'); do
    grep -qE -- "^\.BR? $option \"?\[=" <<<"$text" || fail "$page does not show $option[=...]"
  done
  for status in 0 1 2; do
    sed -n '/^\.SH EXIT STATUS/,/^\.SH/p' <<<"$text" | grep -qx "\.B $status" ||
      fail "$page gives exit status $status no paragraph"
  done
}
check "$WORK/prefix/share/man/man6/murgolax.6.gz" "$GAME"
check "$WORK/prefix/share/man/man1/murgolax-replay.1.gz" "$REPLAY"
check "$WORK/prefix/share/man/man1/murgolax-lobby.1.gz" "$LOBBY"
[ -s "$WORK/prefix/lib/systemd/system/murgolax-lobby.service" ] ||
  fail "the lobby's systemd unit is not installed"
echo "PASS"
