#!/usr/bin/env bash
# History benchmark: AddHistoryShot of a 1080p and a 4K capture, ListHistoryShots of 20 shots
# with thumbnails present and all missing (against reading and base64-encoding the same 20
# thumbnail files), LoadHistoryShot of a 4K shot. Folders live under the build folder, on
# the disk a real history would use.
# Usage: bench/history/run.sh BUILD_DIR
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
fixtures=${QUORVANE_FIXTURES:-../shared/fixtures}
runs=${QUORVANE_BENCH_RUNS:-9}
echo "== history"
"$build/bench/history_bench" --runs "$runs" --folder "$build/bench" \
  "$fixtures/screen1080.png" "$fixtures/screen2160.png"
