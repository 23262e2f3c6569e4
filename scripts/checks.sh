#!/usr/bin/env bash
# The sanitizer run: builds the host unit tests and the fuzz targets with clang, AddressSanitizer
# and UndefinedBehaviorSanitizer in their own tree, then runs them through CTest (each fuzz
# target for FUZZ_SECONDS over its seed corpus). Any sanitizer report, failed test or fuzz
# finding fails the run.
#   checks.sh [build tree (build/check)] [results folder (<tree>/test-results)]
set -uo pipefail
cd "$(dirname "$0")/.."
tree=${1:-build/check}
results=${2:-$tree/test-results}
mkdir -p "$results"
results=$(cd "$results" && pwd)  # absolute: ctest writes its report from inside the tree

# A report ends the process with an error; leaks count (known ones are listed, with reasons,
# in tests/sanitizer/lsan.supp). Each report comes with its stack.
export ASAN_OPTIONS=halt_on_error=1:abort_on_error=0:detect_leaks=1:strict_init_order=1:detect_stack_use_after_return=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export LSAN_OPTIONS=suppressions=$PWD/tests/sanitizer/lsan.supp:print_suppressions=0

started=$(date +%s)
if [[ ! -f $tree/CMakeCache.txt ]]; then
  cmake -S . -B "$tree" -G Ninja -DQUORVANE_CHECKS=ON -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null || exit 1
fi
if ! cmake --build "$tree" -j2 > "$results/check-build.log" 2>&1; then
  tail -n 40 "$results/check-build.log"
  echo "== sanitizer build FAILED (whole log: $results/check-build.log)"
  exit 1
fi
built=$(date +%s)
echo "== sanitizer tree built in $((built - started)) s"

ctest --test-dir "$tree" --output-on-failure --output-junit "$results/check-ctest.xml" -j2 \
  | tee "$results/check-ctest.log"
status=${PIPESTATUS[0]}
echo "== sanitizer and fuzz tests ran in $(( $(date +%s) - built )) s"
exit "$status"
