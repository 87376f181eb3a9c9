# shellcheck shell=bash
# What the online window tests share: finding the game's windows under the
# X server, typing into one, taking its picture, waiting for a program to
# end. Sourced after tools/xsession.sh, which sets WORK.

windows() { xdotool search --name '^MURGOLAX' 2>/dev/null | sort; }
# new_window OLD...: waits for a MURGOLAX window that is none of OLD and
# prints its id.
new_window() {
  local id
  for _ in $(seq 300); do
    id=$(windows | grep -vxF -e none "${@/#/-e}" | head -n1)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}
type_into() {
  local win=$1
  shift
  xdotool windowfocus --sync "$win" 2>/dev/null || xdotool windowfocus "$win"
  for key in "$@"; do
    xdotool key --clearmodifiers "$key"
    sleep 0.05
  done
}
shot() { import -window "$1" "$WORK/$2.png" 2>/dev/null || fail "no screenshot of $2"; }
# differ A B: how many pixels the pictures A and B of WORK differ in.
differ() { compare -metric AE "$WORK/$1.png" "$WORK/$2.png" null: 2>&1 || true; }

# ms_until_gone PID: waits up to 3 s for PID to end; prints the milliseconds.
ms_until_gone() {
  local start
  start=$(date +%s%N)
  for _ in $(seq 300); do
    kill -0 "$1" 2>/dev/null || break
    sleep 0.01
  done
  echo $((($(date +%s%N) - start) / 1000000))
}
