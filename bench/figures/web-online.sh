#!/usr/bin/env bash
# The page online, for docs/figures.md: make measure-web-online's lines (the
# page and the lobby built first), as a code block.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../.."
make web >&2
bash tools/install-deps chromium-headless-shell python3 >&2
bash bench/figures/run.sh python3 web/test/measure_online.py --page build-web/index.html \
  --lobby build/lobby/murgolax-lobby
