#!/usr/bin/env bash
# Bridge round trips through the real page (probe program on a virtual desktop).
set -euo pipefail
cd "$(dirname "$0")/../.."
QUORVANE_BUILD_DIR=$(realpath "${1:-build}") python3 bench/bridge/bench_bridge.py
