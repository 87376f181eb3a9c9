# shellcheck shell=bash
# The game in a window under a virtual X server, for the scripts that type at
# it and watch it. Sourced, not run:
#
#   . "$(dirname "${BASH_SOURCE[0]}")/../tools/xsession.sh"
#
# What the functions set, for the caller to read:
#   WORK         a fresh directory of the session, removed on exit
#   XVFB_PID     the X server
#   GAME_PID     the game, "" once xsession_wait_game_exit has seen it end
#   WIN          the game's window id
#   GAME_STATUS  the game's exit status, after xsession_wait_game_exit
# The building blocks fail quietly, for each caller to report a failure in
# its own way; xsession_require and xsession_start_quiet, for the
# benchmarks, say on stderr what is missing. xsession_test starts a window
# test, and what all scripts share (fail, step, port_of: script_lib.sh)
# comes with this file.

# shellcheck source=SCRIPTDIR/script_lib.sh
. "$(dirname "${BASH_SOURCE[0]}")/script_lib.sh" || return 1

# shellcheck disable=SC2034  # read by the callers
GAME_STATUS=""
WORK=""
XVFB_PID=""
GAME_PID=""
WIN=""

# xsession_require GAME TOOL...: fails, naming it, on the first TOOL not on
# the PATH or on a GAME that is not an executable.
xsession_require() {
  local game=$1 missing
  shift
  if missing=$(missing_tool "$@"); then
    echo "$missing is not installed" >&2
    return 1
  fi
  [ -x "$game" ] || { echo "no executable at $game" >&2; return 1; }
}

# xsession_init NAME: makes WORK (murgolax-NAME.XXXXXX in the temporary
# directory) and has xsession_cleanup run on exit.
xsession_init() {
  WORK=$(mktemp -d "${TMPDIR:-/tmp}/murgolax-$1.XXXXXX")
  XVFB_PID=""
  GAME_PID=""
  trap xsession_cleanup EXIT
}

# Ends the game and the X server if they still run and removes WORK. The
# game is ended first and given 5 s to close its window while the server
# still answers (a server killed under a closing client can leave it
# waiting for an answer for ever), then killed; only then the server.
xsession_cleanup() {
  xsession_end $GAME_PID
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$WORK"
}

# xsession_end PID...: ends each program with SIGTERM, waits up to 5 s for
# all of them and kills what still runs. For clients of the X server, before
# the server itself goes.
xsession_end() {
  [ $# -eq 0 ] && return 0
  kill "$@" 2>/dev/null
  for _ in $(seq 50); do
    kill -0 "$@" 2>/dev/null || break
    sleep 0.1
  done
  kill -KILL "$@" 2>/dev/null
  wait "$@" 2>/dev/null
  return 0
}

# xsession_start_xvfb LOG [SCREEN]: starts Xvfb on a display number it picks
# itself, its screen WIDTHxHEIGHTxDEPTH (default 1600x1200x24), its output
# to LOG, and exports DISPLAY. Fails when no number came within 30 s.
#
# -noreset: by default the server resets whenever its last client leaves,
# and a reset drops every connection still in its handshake. The first
# xdotool search often is that last client while the game is still
# connecting: the game then loses its connection (SDL goes on without X, or
# the game dies of SIGPIPE) and no window ever comes.
xsession_start_xvfb() {
  Xvfb -displayfd 3 -screen 0 "${2:-1600x1200x24}" -nolisten tcp -noreset 3>"$WORK/display" >"$1" 2>&1 &
  XVFB_PID=$!
  for _ in $(seq 600); do
    [ -s "$WORK/display" ] && break
    sleep 0.05
  done
  [ -s "$WORK/display" ] || return 1
  export DISPLAY=":$(head -n1 "$WORK/display")"
}

# xsession_start_game LOG COMMAND...: starts the game in the background, its
# output to LOG. GAME_PID is the game's own when COMMAND is the game or
# "env NAME=VALUE... GAME" (env becomes the game).
xsession_start_game() {
  local log=$1
  shift
  "$@" >"$log" 2>&1 &
  GAME_PID=$!
}

# xsession_wait_window TRIES [alive]: looks for the MURGOLAX window every
# 0.1 s, TRIES times, and sets WIN. Returns 1 when none appeared; with
# "alive", 2 as soon as the game has exited.
xsession_wait_window() {
  local tries=$1 alive=${2:-}
  WIN=""
  for _ in $(seq "$tries"); do
    WIN=$(xdotool search --name '^MURGOLAX($|: )' 2>/dev/null | head -n1)
    [ -n "$WIN" ] && return 0
    if [ -n "$alive" ] && ! kill -0 "$GAME_PID" 2>/dev/null; then return 2; fi
    sleep 0.1
  done
  return 1
}

# Gives WIN the keyboard.
xsession_focus_window() {
  xdotool windowfocus --sync "$WIN" 2>/dev/null || xdotool windowfocus "$WIN"
}

# xsession_game LOG COMMAND...: starts the game as xsession_start_game does,
# waits for its window and gives it the keyboard; fails the test, with what
# LOG holds, when no window comes.
xsession_game() {
  xsession_start_game "$@"
  xsession_wait_window 300 alive || fail "no MURGOLAX window: $(cat "$1")"
  xsession_focus_window
}

# press KEY...: types the keys (xdotool's names) at the window that has the
# keyboard.
press() { xdotool key --clearmodifiers "$@"; }

# xsession_picture: where the game's 4:3 picture lies in WIN. Sets WIDTH and
# HEIGHT (the window's) and PX, PY, PW, PH (the picture's place and size).
xsession_picture() {
  eval "$(xdotool getwindowgeometry --shell "$WIN")"
  read -r PX PY PW PH < <(awk -v w="$WIDTH" -v h="$HEIGHT" 'BEGIN {
    if (w * 3 > h * 4) { pw = int(h * 4 / 3); ph = h } else { pw = w; ph = int(w * 3 / 4) }
    print int((w - pw) / 2), int((h - ph) / 2), pw, ph }')
}

# window_x X, window_y Y: the window pixel at the centre of screen pixel
# (X, Y) of the 640x350 screen, after xsession_picture.
window_x() { echo $((PX + (2 * $1 + 1) * PW / 1280)); }
window_y() { echo $((PY + (2 * $1 + 1) * PH / 700)); }

# xsession_test NAME TOOL...: a window test's start. Skips the test (exit
# 77) without one of the TOOLs, makes WORK, starts Xvfb (the test fails when
# it does not start). The game's leak checks are off: in a sanitizer build,
# system libraries (D-Bus, the GL driver) keep memory to the end, and the
# exit status must be the game's own; the unit tests do the leak checking.
xsession_test() {
  local name=$1
  shift
  skip_without "$@"
  xsession_init "$name"
  xsession_start_xvfb "$WORK/xvfb.log" || fail "Xvfb did not start: $(cat "$WORK/xvfb.log")"
  unset WAYLAND_DISPLAY
  export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
}

# xsession_start_quiet TRIES COMMAND...: Xvfb, then the game started by
# COMMAND, both with their output discarded; the window is waited for TRIES
# times and given the keyboard (the run goes on without it). Fails, saying
# what did not come up.
xsession_start_quiet() {
  local tries=$1
  shift
  xsession_start_xvfb /dev/null || { echo "Xvfb did not start" >&2; return 1; }
  xsession_start_game /dev/null "$@"
  xsession_wait_window "$tries" || { echo "no MURGOLAX window" >&2; return 1; }
  xsession_focus_window || :
}

# xsession_until SECONDS CONDITION...: takes a shot of the window (the
# script's own `shoot`) every 0.2 s until CONDITION holds, at most SECONDS;
# returns 1 when it never did, and fails when the game ends first.
xsession_until() {
  local end=$((SECONDS + $1))
  shift
  while :; do
    kill -0 "$GAME_PID" 2>/dev/null || fail "murgolax exited: $(tail -n 3 "$WORK/game.log" 2>/dev/null)"
    if shoot && "$@"; then return 0; fi
    [ "$SECONDS" -ge "$end" ] && return 1
    sleep 0.2
  done
}

# xsession_wait_game_exit TRIES: waits for the game to end, looking every
# 0.1 s, TRIES times. When it has ended: GAME_STATUS is its exit status,
# GAME_PID is cleared. Fails while it still runs.
xsession_wait_game_exit() {
  GAME_STATUS=""
  for _ in $(seq "$1"); do
    if ! kill -0 "$GAME_PID" 2>/dev/null; then
      wait "$GAME_PID"
      GAME_STATUS=$?
      GAME_PID=""
      return 0
    fi
    sleep 0.1
  done
  return 1
}
