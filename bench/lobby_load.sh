#!/usr/bin/env bash
# The lobby under load on loopback (docs/lobby.md, Figures), with the
# simulated members of murgolax-lobby-load:
#   - ROOMS rooms (default 5000) opened, joined, set up and closed, 100 at a
#     time: the time from a join to both members holding each other's
#     description (p50, p99, max), with one instance, and with two sharing a
#     redis-server (hosts on one, guests on the other);
#   - rooms a core can serve: those cycles per second of processor time of
#     the lobby processes (and of Redis, counted apart);
#   - memory per idle room: a fresh instance's resident set (VmRSS) before
#     and with ROOMS rooms open (each host connected, waiting for its guest),
#     then with each joined and set up and both members still connected,
#     over ROOMS; with Redis, the instance's and Redis's.
#
#   bench/lobby_load.sh [BUILD_DIR] [ROOMS]
set -euo pipefail
BUILD=${1:-build}
ROOMS=${2:-5000}
LOBBY=$BUILD/lobby/murgolax-lobby
LOAD=$BUILD/bench/murgolax-lobby-load
WORK=$(mktemp -d)
STARTED=()
cleanup() {
  for pid in "${STARTED[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT
source "$(dirname "$0")/bench_lib.sh"
# shellcheck source=SCRIPTDIR/../tools/script_lib.sh
source "$(dirname "$0")/../tools/script_lib.sh"
# shellcheck disable=SC2034  # read by fail
FAIL_LOGS="*.out *.err *.log"
# Two connections a room, both ends on this machine.
ulimit -n "$(ulimit -Hn)"

start_redis() {
  rm -f "$WORK/redis.sock"
  redis-server --port 0 --unixsocket "$WORK/redis.sock" --save '' --appendonly no \
    --dir "$WORK" >"$WORK/redis.log" 2>&1 &
  REDIS_PID=$!
  STARTED+=("$REDIS_PID")
  wait_for_line "ready to accept connections" "$WORK/redis.log" || fail "redis-server did not start"
}

# start_lobby NAME [OPTION]...: sets PORT and LOBBY_PID.
start_lobby() {
  local name=$1
  shift
  "$LOBBY" --port=0 --bind=127.0.0.1 --max-connections=100000 --max-per-address=100000 "$@" \
    >"$WORK/$name.out" 2>"$WORK/$name.err" &
  LOBBY_PID=$!
  STARTED+=("$LOBBY_PID")
  wait_for_line "serving on port" "$WORK/$name.out" || fail "the lobby $name did not start"
  PORT=$(sed -n 's/.*serving on port \([0-9]*\).*/\1/p' "$WORK/$name.out")
}

stop() {
  for pid in "$@"; do kill "$pid" && wait "$pid" 2>/dev/null || true; done
}

# per_core LABEL CPU_NS: the rooms per second of CPU_NS processor time.
per_core() {
  awk -v l="$1" -v n="$ROOMS" -v ns="$2" \
    'BEGIN { printf "  %-44s %7.0f rooms/s (%.2f s for %d)\n", l, n / (ns / 1e9), ns / 1e9, n }'
}

cycles() {
  "$LOAD" --rooms="$ROOMS" --concurrency=100 --threads=2 --seconds=120 "$@" | sed 's/^/  /'
}

echo "lobby under load: $ROOMS rooms, 100 at a time, on $(nproc) cores (load average $(cut -d' ' -f1-3 /proc/loadavg))"

echo "one instance, rooms in memory:"
start_lobby one
ONE=$LOBBY_PID
a=$(bench_cpu_ns "$ONE")
cycles --port="$PORT"
b=$(bench_cpu_ns "$ONE")
per_core "per core of the lobby's processor time:" $((b - a))
stop "$ONE"

echo "two instances sharing one redis-server (hosts on the first, guests on the second):"
start_redis
start_lobby first --redis="unix:$WORK/redis.sock"
FIRST=$LOBBY_PID
FIRST_PORT=$PORT
start_lobby second --redis="unix:$WORK/redis.sock"
SECOND=$LOBBY_PID
a1=$(bench_cpu_ns "$FIRST") a2=$(bench_cpu_ns "$SECOND") ar=$(bench_cpu_ns "$REDIS_PID")
cycles --port="$FIRST_PORT" --guest-port="$PORT"
b1=$(bench_cpu_ns "$FIRST") b2=$(bench_cpu_ns "$SECOND") br=$(bench_cpu_ns "$REDIS_PID")
per_core "per core of the two lobbies' processor time:" $((b1 - a1 + b2 - a2))
per_core "per core of Redis's processor time:" $((br - ar))
stop "$FIRST" "$SECOND" "$REDIS_PID"

echo "memory per idle room, one fresh instance, rooms in memory:"
start_lobby idle
"$LOAD" --port="$PORT" --rooms="$ROOMS" --idle --watch="$LOBBY_PID" | sed 's/^/  /'
stop "$LOBBY_PID"

echo "memory per idle room, one fresh instance and a fresh redis-server (instance, then Redis):"
start_redis
start_lobby idle-redis --redis="unix:$WORK/redis.sock"
"$LOAD" --port="$PORT" --rooms="$ROOMS" --idle --watch="$LOBBY_PID,$REDIS_PID" | sed 's/^/  /'
stop "$LOBBY_PID" "$REDIS_PID"
