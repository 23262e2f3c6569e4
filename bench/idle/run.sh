#!/usr/bin/env bash
# Idle cost and call latency of the real program on a virtual desktop.
set -euo pipefail
cd "$(dirname "$0")/../.."
QUORVANE_BUILD_DIR=$(realpath "${1:-build}") python3 bench/idle/bench_idle.py
