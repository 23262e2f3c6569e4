#!/usr/bin/env bash
# Output benchmark: copy, save, crop and region cut-out in the real program at 1080p and 4K,
# against libpng's default-level encoding of the same pixels.
# Usage: bench/output/run.sh BUILD_DIR
set -euo pipefail
cd "$(dirname "$0")/../.."
QUORVANE_BUILD_DIR=$(realpath "${1:-build}") python3 bench/output/bench_output.py
