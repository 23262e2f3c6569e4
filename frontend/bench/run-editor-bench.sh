#!/usr/bin/env bash
# Editor benchmark: builds the page into <build dir>/page and prints the redraw and memory
# figures (headless Chromium). Usage, from the repository root:
#   bash frontend/bench/run-editor-bench.sh [build dir]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(realpath -m "$root/${1:-build}")
cd "$root/frontend"
QUORVANE_PAGE_OUT="$build/page" npx vite build >/dev/null
node bench/editor-bench.mjs "$build/page"
