#!/usr/bin/env bash
# Redraw benchmark: the editor's whole redraw and its gesture frames with 50 shapes over a
# 1920×1080 and a 3840×2160 screenshot, in the real program (Qt WebEngine under Xvfb) and in
# headless Chromium, against the bare picture's redraw in the same run.
# Usage: bench/redraw/run.sh BUILD_DIR
set -euo pipefail
cd "$(dirname "$0")/../.."
build=$(realpath "${1:-build}")
QUORVANE_BUILD_DIR=$build python3 bench/redraw/bench_redraw.py
cd frontend
QUORVANE_PAGE_OUT="$build/page" npx vite build >/dev/null
node bench/redraw-bench.mjs "$build/page"
