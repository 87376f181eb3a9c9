#!/usr/bin/env bash
# The Debian package as Debian's own checkers see it: the .deb that `make
# package` builds passes lintian with no error or warning, its AppStream
# metainfo passes appstreamcli and its desktop entry desktop-file-validate;
# the games are in the games path with their manuals. Skipped (77) when the
# checkers are missing and cannot be installed.
#
#   package_test.sh BUILD_DIR SOURCE_DIR
set -u
BUILD=${1:?usage: package_test.sh BUILD_DIR SOURCE_DIR}
SOURCE=${2:?usage: package_test.sh BUILD_DIR SOURCE_DIR}
WORK=$(mktemp -d "${TMPDIR:-/tmp}/murgolax-package.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
# shellcheck source=SCRIPTDIR/../../tools/script_lib.sh
. "$(dirname "${BASH_SOURCE[0]}")/../../tools/script_lib.sh" || exit 1

if ! bash "$SOURCE/tools/install-deps" lintian appstream desktop-file-utils >"$WORK/deps.log" 2>&1 ||
  ! command -v lintian >/dev/null || ! command -v appstreamcli >/dev/null ||
  ! command -v desktop-file-validate >/dev/null; then
  cat "$WORK/deps.log"
  echo "SKIP: lintian, appstreamcli or desktop-file-validate cannot be installed"
  exit 77
fi

# The package, built as `make package` builds it, into a folder of its own.
cpack --config "$BUILD/CPackConfig.cmake" -B "$WORK" >"$WORK/cpack.log" 2>&1 ||
  { cat "$WORK/cpack.log"; fail "cpack failed"; }
debs=("$WORK"/murgolax_*.deb)
[ -f "${debs[0]}" ] || fail "no .deb in $WORK"
deb=${debs[0]}

# lintian prints one line a finding, "E: ..." for errors, "W: ..." for
# warnings; as root it also says so on stderr, which is no finding.
lintian --fail-on error,warning "$deb" >"$WORK/lintian.log" 2>/dev/null
status=$?
grep -E '^[EW]: ' "$WORK/lintian.log"
[ "$status" -eq 0 ] || fail "lintian reports errors or warnings (status $status)"

root="$WORK/root"
dpkg-deb -x "$deb" "$root" || fail "the .deb does not unpack"
for file in usr/games/murgolax usr/games/murgolax-replay usr/share/man/man6/murgolax.6.gz \
  usr/share/man/man1/murgolax-replay.1.gz usr/share/doc/murgolax/copyright \
  usr/share/doc/murgolax/changelog.gz usr/share/applications/murgolax.desktop; do
  [ -s "$root/$file" ] || fail "the package has no $file"
done
[ ! -e "$root/usr/bin" ] || fail "a game's package keeps its programs out of usr/bin"

metainfo=("$root"/usr/share/metainfo/*.metainfo.xml)
[ -f "${metainfo[0]}" ] || fail "no AppStream metainfo in usr/share/metainfo"
appstreamcli validate --no-net --pedantic "${metainfo[0]}" || fail "appstreamcli refuses the metainfo"

findings=$(desktop-file-validate "$root/usr/share/applications/murgolax.desktop" 2>&1)
[ $? -eq 0 ] && [ -z "$findings" ] || fail "desktop-file-validate: $findings"
echo "PASS"
