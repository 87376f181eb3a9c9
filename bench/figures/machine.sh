#!/usr/bin/env bash
# Where and when the figures were measured, for docs/figures.md.
set -euo pipefail
model=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)
read -r one five fifteen _ </proc/loadavg
. /etc/os-release
echo "Measured $(date -u +%Y-%m-%d) on $PRETTY_NAME, $(uname -m), $model, $(nproc --all) cores;"
echo "load average $one, $five, $fifteen (1, 5, 15 minutes) when the figures began; g++ $(g++ -dumpfullversion)."
