#!/usr/bin/env bash
# Runs one libFuzzer target for a while over its seed corpus without writing to the repository:
#   run-fuzz.sh <target binary> <seed corpus> <seconds> <findings folder> [dictionary]
# New inputs go to a temporary folder that is removed afterwards; a crash, a sanitizer report
# or a failed property leaves the input in the findings folder, is named, and fails the run.
set -uo pipefail
binary=$1 seeds=$2 seconds=$3 findings=$4 dict=${5:-}
name=$(basename "$binary")
work=$(mktemp -d "${TMPDIR:-/tmp}/$name.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$findings" "$work/corpus"

args=(-max_total_time="$seconds" -print_final_stats=1 -timeout=10 -rss_limit_mb=2048
      -artifact_prefix="$findings/" "$work/corpus" "$seeds")
[[ -n $dict ]] && args=(-dict="$dict" "${args[@]}")
"$binary" "${args[@]}" >"$work/log" 2>&1
rc=$?
# The statistics and the end of the run (the report, when there is one) are always shown.
grep -E '^(#[0-9]+\s+DONE|stat::|INFO: seed corpus)' "$work/log"
if ((rc != 0)); then
  # The report: from its first line, without the long tail of the stack.
  sed -n "/property failed\\|==[0-9]*==ERROR\\|runtime error:\\|ERROR: libFuzzer/,+25p" "$work/log" | head -n 40
  echo "$name: FAILED (exit $rc); the input is kept in $findings/:"
  ls -1 "$findings"
  exit 1
fi
echo "$name: $(ls -1 "$work/corpus" | wc -l) new inputs in ${seconds}s, no finding"
