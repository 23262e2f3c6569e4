#!/usr/bin/env bash
# Runs every suite (host unit and system tests through CTest; the host unit tests again under
# sanitizers with a short run of each fuzz target, scripts/checks.sh; page unit tests with
# Vitest, page tests with Playwright) and ends with one line: "N passed, N failed".
set -uo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
results=$build/test-results
rm -rf "$results"; mkdir -p "$results"

echo "== host tests (CTest)"
# System tests drive a real X server, window manager and web view; on a busy machine one can
# miss a start-up deadline, so a failing test gets up to two more runs.
ctest --test-dir "$build" --output-on-failure --output-junit "$PWD/$results/ctest.xml" -j2 --repeat until-pass:3 \
  | tee "$results/ctest.log"
# A pass on a second or third run is still a pass, but it is said out loud, not hidden.
retried=$(grep -E 'Test +#[0-9]+: [^ ]+ .*\*\*\*(Failed|Timeout|Exception)' "$results/ctest.log" \
  | sed -E 's/.*Test +#[0-9]+: ([^ ]+) .*/\1/' | sort -u)
[[ -n $retried ]] && echo "== failed at least once (a later run may have passed; look into these):" && echo "$retried"

echo "== host unit tests under AddressSanitizer and UBSan, and the fuzz targets (build/check)"
bash scripts/checks.sh "$build/check" "$results" || echo "== sanitizer run FAILED: see the reports above"

echo "== page unit tests (Vitest)"
(cd frontend && npx vitest run --reporter=default --reporter=json --outputFile="../$results/vitest.json")

echo "== page tests (Playwright)"
(cd frontend && QUORVANE_PAGE_OUT="../$build/page" PW_JSON_OUT="../$results/playwright.json" npx playwright test)

node scripts/count-results.mjs "$results"
