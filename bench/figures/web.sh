#!/usr/bin/env bash
# The browser page's figures for docs/figures.md: make measure-web's lines
# (the page built first), as a code block.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../.."
make web >&2
bash tools/install-deps chromium-headless-shell python3 >&2
bash bench/figures/run.sh python3 web/test/measure_web.py --page build-web/index.html
