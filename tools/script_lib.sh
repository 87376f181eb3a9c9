# shellcheck shell=bash
# What the test and benchmark scripts share: saying what failed, and the
# ports of the programs they start. Sourced, not run (tools/xsession.sh
# sources it for the window scripts):
#
#   . "$(dirname "${BASH_SOURCE[0]}")/../../tools/script_lib.sh" || exit 1
#
# What a script may set for fail:
#   FAIL_LOGS   patterns of file names in WORK, e.g. "*.out *.err": fail shows
#               the last FAIL_LINES (default 3) lines of each file they match
#   FAIL_KEEP   (from the environment) a folder where fail keeps the pictures
#               of WORK (*.png), to look at after WORK is gone
#   fail_hook   a function fail runs last

# fail MESSAGE: says "FAIL: MESSAGE" and what FAIL_LOGS names, on standard
# error, and exits 1.
fail() {
  echo "FAIL: $*" >&2
  local -a patterns
  local pattern f
  read -ra patterns <<<"${FAIL_LOGS:-}"
  for pattern in "${patterns[@]}"; do
    for f in "${WORK:?}"/$pattern; do
      [ -f "$f" ] && { echo "== $f"; tail -n "${FAIL_LINES:-3}" "$f"; } >&2
    done
  done
  if [ -n "${FAIL_KEEP:-}" ] && compgen -G "${WORK:?}/*.png" >/dev/null; then
    mkdir -p "$FAIL_KEEP" && cp "$WORK"/*.png "$FAIL_KEEP"/
  fi
  if declare -F fail_hook >/dev/null; then fail_hook; fi
  exit 1
}

# step WHAT: says which step of the test comes next.
step() { echo "--- $*"; }

# missing_tool TOOL...: prints the first TOOL not on the PATH and succeeds;
# fails when every one is there.
missing_tool() {
  local tool
  for tool in "$@"; do
    if ! command -v "$tool" >/dev/null 2>&1; then
      echo "$tool"
      return 0
    fi
  done
  return 1
}

# skip_without TOOL...: skips the test (exit 77), naming the first TOOL not
# on the PATH.
skip_without() {
  local missing
  if missing=$(missing_tool "$@"); then
    echo "SKIP: $missing is not installed"
    exit 77
  fi
}

# wait_for_line REGEX FILE [SECONDS]: waits until a line of FILE matches
# REGEX (grep -E), looking every 0.05 s, at most SECONDS (30); fails when
# none came.
wait_for_line() {
  local regex=$1 file=$2 seconds=${3:-30}
  for _ in $(seq $((seconds * 20))); do
    grep -Eq -- "$regex" "$file" 2>/dev/null && return 0
    sleep 0.05
  done
  return 1
}

# port_of FILE: prints the port a starting program writes to FILE as
# "port=N"; fails when none comes within 30 s (a loaded machine starts
# programs slowly).
port_of() {
  local port
  for _ in $(seq 600); do
    port=$(sed -n 's/^port=//p' "$1" 2>/dev/null || true)
    [ -n "$port" ] && { echo "$port"; return 0; }
    sleep 0.05
  done
  return 1
}

# free_udp_port: prints a UDP port of 127.0.0.1 that the kernel gives out as
# free, for a program that cannot be told to take any free port and say
# which (the game's --host). It is free when asked, not reserved: the caller
# tries again when the program finds it taken.
free_udp_port() {
  # shellcheck disable=SC2016  # perl's variables
  perl -MSocket -e 'socket(my $s, PF_INET, SOCK_DGRAM, 0) or die "socket: $!\n";
    bind($s, pack_sockaddr_in(0, inet_aton("127.0.0.1"))) or die "bind: $!\n";
    print((unpack_sockaddr_in(getsockname($s)))[0], "\n");'
}

# reap_dead_namespaces: removes the network namespaces the suite's scripts
# make (mg, a letter, the maker's PID, ...) whose maker is gone, and what
# still runs in them: a script killed by ctest's timeout never runs its
# cleanup. A namespace whose maker lives is left alone.
reap_dead_namespaces() {
  local ns
  for ns in $(ip netns list 2>/dev/null | awk '{print $1}'); do
    [[ $ns =~ ^mg[a-z]([0-9]+) ]] || continue
    kill -0 "${BASH_REMATCH[1]}" 2>/dev/null && continue
    ip netns pids "$ns" 2>/dev/null | xargs -r kill -9 2>/dev/null || true
    ip netns del "$ns" 2>/dev/null || true
  done
}
