#!/usr/bin/env bash
# Long fuzzing runs, two targets at a time (the test run gives each only a few seconds):
#   fuzz-long.sh [seconds (600)] [target ...]    (targets: tests/fuzz/CMakeLists.txt's list)
# Needs the sanitizer tree (scripts/checks.sh builds it in build/check). Each target's corpus
# grows in build/check/fuzz-corpus/<target>, its log is build/check/fuzz-logs/<target>.log and
# a finding lands in build/check/fuzz-findings/<target>/. The last lines of each log give
# executions, executions per second, coverage (cov:, ft:) and the corpus size.
set -uo pipefail
cd "$(dirname "$0")/.."
tree=build/check
seconds=${1:-600}
shift || true
targets=("$@")
if ((${#targets[@]} == 0)); then
  read -ra targets < <(sed -n 's/^set(fuzz_targets \(.*\))$/\1/p' tests/fuzz/CMakeLists.txt)
fi
cmake --build "$tree" -j2 --target "${targets[@]/#/fuzz_}" >/dev/null || exit 1
mkdir -p "$tree/fuzz-logs"

run() {
  local name=$1 dict=() corpus=$tree/fuzz-corpus/$1
  [[ -f tests/fuzz/$name.dict ]] && dict=(-dict="tests/fuzz/$name.dict")
  mkdir -p "$corpus" "$tree/fuzz-findings/$name"
  "$tree/tests/fuzz/fuzz_$name" "${dict[@]}" -max_total_time="$seconds" -print_final_stats=1 -timeout=10 \
    -rss_limit_mb=2048 -artifact_prefix="$tree/fuzz-findings/$name/" "$corpus" "tests/fuzz/corpus/$name" \
    > "$tree/fuzz-logs/$name.log" 2>&1
  echo "$name: exit $? $(grep -E '^#[0-9]+\s+DONE' "$tree/fuzz-logs/$name.log")"
}

for ((i = 0; i < ${#targets[@]}; i += 2)); do
  run "${targets[i]}" &
  ((i + 1 < ${#targets[@]})) && run "${targets[i + 1]}" &
  wait
done
