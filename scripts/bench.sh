#!/usr/bin/env bash
# Runs every benchmark (bench/*/run.sh) against a build; each prints its own figures.
set -uo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
status=0
for run in bench/*/run.sh; do
  [[ -f $run ]] || continue
  bash "$run" "$build" || status=1
done
bash frontend/bench/run-editor-bench.sh "$build" || status=1
exit $status
