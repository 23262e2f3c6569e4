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
# Every test runs once: a test that passes only sometimes fails the run. A system test whose
# desktop does not come up keeps its X server's and window manager's logs under
# $results/desktops.
ctest --test-dir "$build" --output-on-failure --output-junit "$PWD/$results/ctest.xml" -j2 | tee "$results/ctest.log"

echo "== host unit tests under AddressSanitizer and UBSan, and the fuzz targets (build/check)"
bash scripts/checks.sh "$build/check" "$results" || echo "== sanitizer run FAILED: see the reports above"

echo "== page unit tests (Vitest)"
(cd frontend && npx vitest run --reporter=default --reporter=json --outputFile="../$results/vitest.json")

echo "== page tests (Playwright)"
(cd frontend && QUORVANE_PAGE_OUT="../$build/page" PW_JSON_OUT="../$results/playwright.json" npx playwright test)

node scripts/count-results.mjs "$results"
