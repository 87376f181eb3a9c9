# shellcheck shell=bash
# What the window scripts under bench/ share: the game started in a virtual
# X server (tools/xsession.sh), its processor time and memory
# (bench_lib.sh). Sourced, not run:
#
#   . "$(dirname "${BASH_SOURCE[0]}")/window_lib.sh" || exit 1
#
# shellcheck source=SCRIPTDIR/../tools/xsession.sh
. "$(dirname "${BASH_SOURCE[0]}")/../tools/xsession.sh" || return 1
# shellcheck source=SCRIPTDIR/bench_lib.sh
. "$(dirname "${BASH_SOURCE[0]}")/bench_lib.sh" || return 1

# bench_init NAME GAME: checks the tools and the game, makes the session's
# WORK directory. Exits the script, saying why, on a failure.
bench_init() {
  xsession_require "$2" Xvfb xdotool || exit 1
  xsession_init "$1"
}

# bench_start GAME [NAME=VALUE...]: starts Xvfb and GAME, with the
# environment settings given, and gives its window the keyboard. Exits the
# script, saying why, on a failure.
bench_start() {
  local game=$1
  shift
  xsession_start_quiet 300 env "$@" "$game" || exit 1
}
