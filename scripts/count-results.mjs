// Adds up the result files of all suites and prints "N passed, N failed". A suite that left
// no result file counts as one failure, so a crashed runner never looks green.
import { readFileSync, existsSync } from 'node:fs';
import path from 'node:path';

const dir = process.argv[2];
let passed = 0;
let failed = 0;

function read(name) {
  const file = path.join(dir, name);
  if (!existsSync(file)) {
    console.error(`no results from ${name}`);
    failed += 1;
    return null;
  }
  return readFileSync(file, 'utf8');
}

// CTest's JUnit files: the main tree, and the sanitizer tree with the fuzz runs.
function countJunit(name) {
  const junit = read(name);
  if (junit === null) return;
  for (const m of junit.matchAll(/<testcase\b[^>]*?(\/>|>([\s\S]*?)<\/testcase>)/g)) {
    const body = m[2] ?? '';
    // A test that skips itself (GTEST_SKIP, e.g. one a sanitizer build cannot run) is "notrun"
    // with a <skipped> note and counts neither way; "notrun" without it could not start.
    if (/<failure|<error/.test(body)) failed += 1;
    else if (/<skipped/.test(body)) continue;
    else if (/status="(fail|failed|notrun)"/.test(m[0])) failed += 1;
    else passed += 1;
  }
}
countJunit('ctest.xml');
countJunit('check-ctest.xml');

const vitest = read('vitest.json');
if (vitest !== null) {
  const v = JSON.parse(vitest);
  passed += v.numPassedTests ?? 0;
  failed += (v.numFailedTests ?? 0) + (v.success === false && !v.numFailedTests ? 1 : 0);
}

const pw = read('playwright.json');
if (pw !== null) {
  const p = JSON.parse(pw);
  passed += (p.stats?.expected ?? 0) + (p.stats?.flaky ?? 0);
  failed += p.stats?.unexpected ?? 0;
  if ((p.errors ?? []).length) failed += p.errors.length;
}

console.log(`${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
