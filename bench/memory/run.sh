#!/usr/bin/env bash
# Memory at rest: proportional set size of the program's whole process tree, shown, hidden, after
# captures and after an annotated 4K capture, beside a tray program without a web engine.
# Usage: bench/memory/run.sh BUILD_DIR
set -euo pipefail
cd "$(dirname "$0")/../.."
QUORVANE_BUILD_DIR=$(realpath "${1:-build}") python3 bench/memory/bench_memory.py
